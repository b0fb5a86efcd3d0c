// The program users start ("penwick"): answers --version and --help at once, without the
// libraries of the whole program, and otherwise puts the program itself in its place (exec, so
// the process and its arguments stay the same): "penwick-app" beside it in the build tree, or
// ../libexec/penwick/penwick-app once installed, where the modules it opens on first use lie too.

#include "app/CommandLineAnswer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (penwick::answeredFromCommandLine(argc, argv))
        return 0;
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
