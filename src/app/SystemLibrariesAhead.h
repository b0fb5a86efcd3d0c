#pragma once

namespace penwick {

// Opens, on a worker, the system libraries the program opens on first use that its first
// seconds need (the store's, cryptography with its random generator seeded, key observation),
// while the window is already on screen: the libraries that cannot be done without are then
// known to be there before anything has been written. Other applications' focus is read on a
// worker of its own, which opens its libraries when it first reads.
void openSystemLibrariesAhead();

} // namespace penwick
