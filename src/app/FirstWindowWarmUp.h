#pragma once

#include <QString>

namespace penwick {

// Starts, on a worker, what the main window's first build would otherwise wait for on the main
// thread: every image-format plugin (the menu bar's first icon makes Qt open them all), then the
// font database (the first text measured reads every font's description); on another, the
// icons the last start's first screens drew (firstWindowIconsFile), tinted at their sizes, then
// the library's card frames they drew (firstWindowFramesFile); and, on a thread of its own, the
// raster engine's pool threads that the first tall fill would make and wait for. All are safe from
// any thread and kept for the process, so the main thread later finds them made, or waits only for
// the rest. The session bus is not among them: main() connects it on a worker of its own, first,
// since the tray check waits for it. A few seconds in, the icons and frames drawn by then are
// listed for the next start. Call once, after the application object and its name exist.
void warmUpForFirstWindow();

// Where the icons of a start's first screens are listed between starts: the user's cache.
QString firstWindowIconsFile();
// Makes the icons listed in `file` (damaged, oversized or missing: what is sound, or nothing);
// answers how many it found listed.
qsizetype prerenderListedIcons(const QString& file);
// Lists in `file` the icons drawn so far in this process, unless it lists them already.
void listIconsDrawnSoFar(const QString& file);

// The same for the library's card frames (LibraryPainters::paintCardFrame's copies).
QString firstWindowFramesFile();
qsizetype prerenderListedFrames(const QString& file);
void listFramesDrawnSoFar(const QString& file);

} // namespace penwick
