#pragma once

#include "platform/log/SystemLog.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace penwick::test {

// Reads back what the code under test logged, from the process's own log store. Making one
// clears the store and lets every level through, without echoing to the terminal.
class LogCapture {
public:
    LogCapture() {
        auto& log = SystemLog::shared();
        log.setEchoEnabled(false);
        log.setMinimumType(LogType::debug);
        log.store().clear();
    }

    // The composed lines ("message {key=value, ...}") of `category`, or of every category when it
    // is empty, oldest first.
    QStringList lines(const QString& category = {}) const {
        QStringList out;
        for (const LogEntry& entry : SystemLog::shared().store().entriesSince(0)) {
            if (category.isEmpty() || entry.category == category) {
                out.append(entry.message);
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

    // Whether a line of `type` in `category` contains `text`.
    bool containsAt(LogType type, const QString& text, const QString& category) const {
        for (const LogEntry& entry : entries()) {
            if (entry.type == type && entry.category == category && entry.message.contains(text)) {
                return true;
            }
        }
        return false;
    }

    // How many lines of any category contain `text`.
    int count(const QString& text) const {
        int n = 0;
        for (const QString& line : lines()) {
            n += line.contains(text) ? 1 : 0;
        }
        return n;
    }

    std::vector<LogEntry> entries() const { return SystemLog::shared().store().entriesSince(0); }

    void clear() { SystemLog::shared().store().clear(); }
};

} // namespace penwick::test
