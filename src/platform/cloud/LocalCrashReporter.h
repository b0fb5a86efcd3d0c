#pragma once

#include "foundation/Clock.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

namespace penwick {

// The crash reporter that runs by default: it keeps custom keys, log lines and the user id in
// memory and writes each report as a file under the app's data folder. A fatal-signal handler
// writes what it holds, with a backtrace, before the process dies. Safe from any thread.
class LocalCrashReporter {
public:
    struct Options {
        QString reportsDirectory = defaultReportsDirectory();
        // Stamps the reports; required.
        const Clock* clock = nullptr;
        qsizetype maxLogChars = 64 * 1024;
        int maxCustomKeys = 64;
        qsizetype maxValueChars = 1024;
        int maxReports = 100;
    };

    explicit LocalCrashReporter(Options options);

    // "$XDG_DATA_HOME/Penwick/CrashReports".
    static QString defaultReportsDirectory();

    void setCollectionEnabled(bool enabled);
    bool isCollectionEnabled() const { return m_enabled.load(); }

    // Nothing or an empty id clears it.
    void setUserId(const std::optional<QString>& userId);
    std::optional<QString> userId() const;

    // Nothing removes the key. Past the key limit, new keys are ignored; long values are cut.
    void setCustomValue(const std::optional<QVariant>& value, const QString& key);
    QMap<QString, QString> customValues() const;

    // Keeps the newest lines up to the character limit.
    void log(const QString& line);
    QStringList logLines() const;

    // Writes a non-fatal report and returns its path; nothing when collection is off or the
    // file could not be written.
    std::optional<QString> recordNonFatal(const QString& domain, qint64 code,
                                          const QString& description);

    // Report files in the directory, oldest first.
    QStringList reportFiles() const;

    // Installs the process-wide handler of fatal signals, which writes this reporter's keys and
    // newest log lines and a backtrace into the reports directory. The reporter must outlive
    // the process (the app's lives as long as it does).
    void installFatalSignalHandler();

private:
    void pruneReports() const;
    // Keeps the signal handler's copy of keys and recent lines current. Caller holds m_mutex.
    void refreshCrashSnapshotLocked() const;

    Options m_options;
    std::atomic<bool> m_enabled{true};
    mutable std::mutex m_mutex;
    std::optional<QString> m_userId;
    QMap<QString, QString> m_custom;
    std::deque<QString> m_lines;
    qsizetype m_lineChars = 0;
    bool m_handlerInstalled = false;
};

} // namespace penwick
