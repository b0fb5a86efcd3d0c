#pragma once

#include "support/TaskTestUtil.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace penwick::test {

// Runs the Qt event loop (network I/O needs it) until `done` holds; a guard of 20 seconds of real
// time keeps a hung transfer from hanging the suite. Virtual time does not move.
inline bool spinUntil(const std::function<bool()>& done) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(1);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Starts `task` and spins until it ends.
template <typename T> std::shared_ptr<TaskOutcome<T>> runToEnd(Task<T> task) {
    auto out = start(std::move(task));
    spinUntil([&] { return out->finished; });
    return out;
}

} // namespace penwick::test
