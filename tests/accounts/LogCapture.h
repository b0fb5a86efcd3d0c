#pragma once

// Collects the lines this process writes to the system log while a test runs.

#include "platform/log/SystemLog.h"

#include <QStringList>

namespace penwick::test {

class LogCapture {
public:
    LogCapture() {
        auto& log = SystemLog::shared();
        log.setEchoEnabled(false);
        log.setMinimumType(LogType::debug);
        log.store().clear();
    }
    // The composed lines ("message {k=v}") of one category, oldest first.
    QStringList lines(const QString& category = {}) const {
        QStringList out;
        for (const auto& entry : SystemLog::shared().store().entriesSince(0)) {
            if (category.isEmpty() || entry.category == category) {
                out << entry.message;
            }
        }
        return out;
    }
    bool contains(const QString& text, const QString& category = {}) const {
        for (const QString& line : lines(category)) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }
    int count(const QString& text) const {
        int n = 0;
        for (const QString& line : lines()) {
            n += line.contains(text) ? 1 : 0;
        }
        return n;
    }
    void clear() { SystemLog::shared().store().clear(); }
};

} // namespace penwick::test
