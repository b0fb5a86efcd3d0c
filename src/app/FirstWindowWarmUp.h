#pragma once

namespace penwick {

// Starts, on a worker, what the main window's first build would otherwise wait for on the main
// thread: every image-format plugin (the menu bar's first icon makes Qt open them all), then the
// font database (the first text measured reads every font's description); and, on a thread of its
// own, the raster engine's pool threads that the first tall fill would make and wait for. All are
// safe from any thread and kept for the process, so the main thread later finds them made, or
// waits only for the rest. The session bus is left to the main thread: its tray check needs it.
// Call once, after the application object exists.
void warmUpForFirstWindow();

} // namespace penwick
