// A process with the program's signal handling, for the test that sends it signals: "idle"
// runs its event loop, "stuck" keeps its main thread away from it for good.
#include "app/UnixSignalQuit.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool stuck = argc > 1 && std::strcmp(argv[1], "stuck") == 0;
    penwick::UnixSignalQuit quit;
    std::puts("ready");
    std::fflush(stdout);
    if (stuck) {
        for (;;)
            ::pause();
    }
    return app.exec();
}
