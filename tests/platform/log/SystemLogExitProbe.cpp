// A program of its own, because what it checks is the end of a process: threads keep writing to
// the shared log while main() returns and the exit handlers and static destructors run. Exits 0
// only when nothing on that way broke.
#include "platform/log/SystemLog.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace penwick;

int main(int argc, char** argv) {
    const bool echo = argc > 1 && std::strcmp(argv[1], "--echo") == 0;
    SystemLog::shared().setEchoEnabled(echo);
    constexpr int kThreads = 4;
    std::atomic<int> writing{0};
    for (int t = 0; t < kThreads; ++t) {
        std::thread([t, &writing] {
            const SystemLogger logger(QStringLiteral("com.vantu.penwick"), QString::number(t));
            logger.write(LogType::info, QStringLiteral("started"));
            writing.fetch_add(1);
            for (int i = 0;; ++i)
                logger.write(LogType::info, QString::number(i));
        }).detach();
    }
    while (writing.load() < kThreads)
        std::this_thread::yield();
    std::puts("exiting while threads write");
    return 0;
}
