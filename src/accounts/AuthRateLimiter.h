#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace penwick {

class Clock;
class UserDefaults;

// Counts requests per key in the user defaults and locks a key out for a doubling time once the
// limit is reached, up to a cap. The counts survive restarts.
class AuthRateLimiter {
public:
    AuthRateLimiter(UserDefaults& defaults, const Clock& clock);

    std::optional<QDateTime> lockoutEnd(const QString& key) const;
    void recordAttempt(const QString& key, int limit, double lockoutCapSeconds);

    static QString attemptsKey(const QString& key);
    static QString lockoutKey(const QString& key);
    // The lockout after the n-th request: min(cap, 2^(n - limit)) seconds, none below the limit.
    static std::optional<double> lockoutSeconds(qint64 attempts, int limit, double capSeconds);

private:
    UserDefaults* m_defaults;
    const Clock* m_clock;
};

} // namespace penwick
