#include "foundation/WithTimeout.h"

#include <cmath>
#include <limits>

namespace penwick {

QString TimeoutError::describe(double seconds) {
    QString whole;
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18) {
        whole = QString::number(seconds, 'g', 17);
    } else {
        whole = QString::number(static_cast<long long>(std::trunc(seconds)));
    }
    return QStringLiteral("Operation timed out after %1s.").arg(whole);
}

TimeoutError::TimeoutError(double seconds)
    : Error(QStringLiteral("penwick.timeout"), 1, describe(seconds)), m_seconds(seconds) {}

Task<bool> pollUntil(Scheduler& scheduler, std::function<bool()> done, Duration limit,
                     std::function<bool()> alive) {
    const MonoTime deadline = deadlineAfter(scheduler.now(), limit);
    while (!done()) {
        if (scheduler.now() >= deadline)
            co_return false;
        auto pause = scheduler.sleep(std::chrono::milliseconds(1));
        co_await pause;
        if (alive && !alive())
            co_return false;
    }
    co_return true;
}

} // namespace penwick
