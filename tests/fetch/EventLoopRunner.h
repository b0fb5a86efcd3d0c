#pragma once

#include "support/TaskTestUtil.h"

#include <QEventLoop>
#include <QTimer>

namespace penwick::test {

// Runs the Qt event loop until `task` ends (network I/O needs it); a guard of a few seconds keeps
// a hung transfer from hanging the suite.
template <typename T> std::shared_ptr<TaskOutcome<T>> runEventLoopUntilDone(Task<T> task) {
    auto out = start(std::move(task));
    if (!out->finished) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (out->finished) {
                loop.quit();
            }
        });
        poll.start(1);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return out;
}

} // namespace penwick::test
