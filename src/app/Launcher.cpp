// The program users start ("penwick"): answers --version and --help at once, without the
// libraries of the whole program, hands a desktop shortcut's command to the Penwick already
// running, and otherwise puts the program itself in its place (exec, so the process and its
// arguments stay the same): "penwick-app" beside it in the build tree, or
// ../libexec/penwick/penwick-app once installed, where the modules it opens on first use lie too.

#include "app/CommandLineAnswer.h"
#include "app/LauncherHandOver.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The running Penwick's answer to a command, when the launcher could settle it; the program's
// own exit status and words otherwise.
std::optional<int> handedOver(int argc, char** argv) {
    using penwick::LauncherHandOver;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!LauncherHandOver::onlyHandOverArguments(arguments))
        return std::nullopt;
    const std::string data = LauncherHandOver::dataFolder(
        [](const char* name) -> const char* { return std::getenv(name); });
    const LauncherHandOver::Result result = LauncherHandOver(data).run(arguments);
    switch (result.outcome) {
    case LauncherHandOver::Outcome::handedOver:
        return 0;
    case LauncherHandOver::Outcome::noAnswer:
        std::fprintf(stderr,
                     "penwick: another Penwick (process %lld) runs on this data folder but does "
                     "not answer.\nQuit it (or end that process), then start Penwick again.\n",
                     result.processId);
        return 1;
    case LauncherHandOver::Outcome::notSettled:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (penwick::answeredFromCommandLine(argc, argv))
        return 0;
    if (const std::optional<int> status = handedOver(argc, argv))
        return *status;
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, std::size_t(length)) : std::string();
    folder = folder.substr(0, folder.rfind('/') + 1);
    for (const char* relative : {"penwick-app", "../libexec/penwick/penwick-app"}) {
        const std::string program = folder + relative;
        if (::access(program.c_str(), X_OK) == 0) {
            ::execv(program.c_str(), argv);
            std::fprintf(stderr, "penwick: %s could not be started: %s\n", program.c_str(),
                         std::strerror(errno));
            return 126;
        }
    }
    std::fprintf(stderr, "penwick: the program is missing beside %s; reinstall Penwick.\n",
                 folder.c_str());
    return 127;
}
