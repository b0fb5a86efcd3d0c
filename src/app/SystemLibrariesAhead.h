#pragma once

namespace penwick {

// Opens, on a worker, the system libraries the program opens on first use that its first
// seconds need (the store's, cryptography, key observation, other applications' focus), while
// the window is already on screen: the libraries that cannot be done without are then known to
// be there before anything has been written.
void openSystemLibrariesAhead();

} // namespace penwick
