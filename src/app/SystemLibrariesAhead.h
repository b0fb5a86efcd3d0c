#pragma once

namespace penwick {

// Opens, on a worker, the system libraries the program opens on first use that its first
// moments need (the store's, key observation), while the window is already on screen. Other
// applications' focus is read on a worker of its own, which opens its libraries when it first
// reads.
void openSystemLibrariesAhead();

// Opens cryptography's library on a worker and seeds its random generator, once the first
// screen is drawn: nothing before it needs them, and opening a library holds up every thread
// being started meanwhile. Without the library the program stops here, in its first second,
// before it is in use.
void openCryptographyAhead();

} // namespace penwick
