#include "app/CommandLineAnswer.h"

#include "PenwickVersion.h"

#include <cstdio>
#include <cstring>

namespace penwick {

bool answeredFromCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("Penwick %s\n", penwick::kVersion);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: penwick [--toggle-helper | --open-helper | --close-helper |\n"
                "                --show-window] [penwick://…] [--version]\n"
                "Penwick, a desktop writing assistant. One Penwick runs on a data folder: a\n"
                "later start hands its command or \"penwick:\" link to the running one and\n"
                "exits; with none running, Penwick starts and then does it.\n"
                "  --toggle-helper  open or close HelperWick over the application in front\n"
                "                   (bind it to a shortcut in your desktop's keyboard settings)\n"
                "  --open-helper    open HelperWick\n"
                "  --close-helper   close HelperWick\n"
                "  --show-window    show Penwick's main window\n");
            return true;
        }
    }
    return false;
}

} // namespace penwick
