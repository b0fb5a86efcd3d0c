// A program of its own, because what it checks happens before any application object exists:
// the main scheduler is first asked for from a worker thread, as a line logged early at start-up
// does, and work is posted to it from both threads before and after the application is made.
// Prints where that work ran; exits 0 when all of it ran, on the main thread.
#include "foundation/QtScheduler.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace penwick;

int main(int argc, char** argv) {
    constexpr int kPosted = 4;
    const std::thread::id mainThread = std::this_thread::get_id();
    int onMain = 0;
    int elsewhere = 0;
    auto record = [&] {
        ++(std::this_thread::get_id() == mainThread ? onMain : elsewhere);
        if (onMain + elsewhere == kPosted) {
            QCoreApplication::exit(0);
        }
    };

    std::thread worker([&] {
        QtScheduler::main().post(record);
        QtScheduler::main().postAfter(std::chrono::milliseconds(1), record);
    });
    worker.join();
    QtScheduler::main().post(record);

    QCoreApplication app(argc, argv);
    QtScheduler::main().post(record);
    // Only a failure waits this long.
    QTimer::singleShot(std::chrono::seconds(10), &app, [] { QCoreApplication::exit(1); });
    QCoreApplication::exec();

    std::printf("ran on the main thread %d, elsewhere %d\n", onMain, elsewhere);
    return onMain == kPosted && elsewhere == 0 ? 0 : 1;
}
