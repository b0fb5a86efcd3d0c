#pragma once

namespace penwick {

// Starts, on a worker, what the main window's first build would otherwise wait for on the main
// thread: the session bus connection (the tray's check and the application bus use it), every
// image-format plugin (the menu bar's first icon makes Qt open them all) and the font database
// (the first text measured reads every font's description). Each is safe from any thread and
// kept for the process, so the main thread later finds it made, or waits only for the rest.
// Call once, after the application object exists.
void warmUpForFirstWindow();

} // namespace penwick
