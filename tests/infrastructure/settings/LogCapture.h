#pragma once

#include "platform/log/SystemLog.h"

#include <QString>
#include <QStringList>

namespace penwick::test {

// Reads back what the code under test logged, from the process's own log store.
class LogCapture {
public:
    LogCapture() {
        SystemLog::shared().setMinimumType(LogType::debug);
        SystemLog::shared().setEchoEnabled(false);
        SystemLog::shared().store().clear();
    }

    // "message {key=value, ...}" of every line of `category`, oldest first.
    QStringList lines(const QString& category) const {
        QStringList out;
        for (const LogEntry& e : SystemLog::shared().store().entriesSince(0)) {
            if (e.category == category) {
                out.append(e.message);
            }
        }
        return out;
    }

    std::vector<LogEntry> entries() const { return SystemLog::shared().store().entriesSince(0); }

    void clear() { SystemLog::shared().store().clear(); }
};

} // namespace penwick::test
