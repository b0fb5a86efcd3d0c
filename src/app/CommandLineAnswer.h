#pragma once

namespace penwick {

// Answers --version and --help (printed to standard output): true when one was asked. Plain C++,
// so the launcher answers them without loading the program's libraries or needing a display.
bool answeredFromCommandLine(int argc, char** argv);

} // namespace penwick
