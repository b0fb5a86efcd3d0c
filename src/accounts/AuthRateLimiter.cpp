#include "accounts/AuthRateLimiter.h"

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace penwick {

AuthRateLimiter::AuthRateLimiter(UserDefaults& defaults, const Clock& clock)
    : m_defaults(&defaults), m_clock(&clock) {}

QString AuthRateLimiter::attemptsKey(const QString& key) {
    return QStringLiteral("authRateLimit_") + key + QStringLiteral("_attempts");
}

QString AuthRateLimiter::lockoutKey(const QString& key) {
    return QStringLiteral("authRateLimit_") + key + QStringLiteral("_lockout");
}

std::optional<double> AuthRateLimiter::lockoutSeconds(qint64 attempts, int limit,
                                                      double capSeconds) {
    if (attempts < limit) {
        return std::nullopt;
    }
    // Past 2^62 the shift would overflow; any such exponent is far above every cap anyway.
    const qint64 exponent = attempts - limit;
    const double length =
        exponent >= 62 ? std::numeric_limits<double>::infinity() : double(qint64(1) << exponent);
    return std::min(capSeconds, length);
}

std::optional<QDateTime> AuthRateLimiter::lockoutEnd(const QString& key) const {
    const double end = m_defaults->doubleValue(lockoutKey(key)).value_or(0.0);
    if (!(end > 0.0) || !std::isfinite(end)) {
        return std::nullopt;
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(end * 1000.0)), Qt::UTC);
    if (when <= m_clock->currentDateTime()) {
        return std::nullopt;
    }
    return when;
}

void AuthRateLimiter::recordAttempt(const QString& key, int limit, double lockoutCapSeconds) {
    const qint64 previous = m_defaults->intValue(attemptsKey(key)).value_or(0);
    const qint64 attempts = previous == std::numeric_limits<qint64>::max()
                                ? previous
                                : std::max<qint64>(previous, 0) + 1;
    m_defaults->setValue(attemptsKey(key), attempts);
    const auto length = lockoutSeconds(attempts, limit, lockoutCapSeconds);
    if (!length) {
        return;
    }
    const double now = double(m_clock->currentDateTime().toMSecsSinceEpoch()) / 1000.0;
    m_defaults->setValue(lockoutKey(key), now + *length);
}

} // namespace penwick
