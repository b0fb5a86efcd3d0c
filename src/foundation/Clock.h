#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace penwick {

// Where wall-clock dates come from, so that code reading "today" can be tested at midnight.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime currentDateTime() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime currentDateTime() const override { return QDateTime::currentDateTime(); }
    static SystemClock& instance();
};

} // namespace penwick
