#pragma once

#include "foundation/Clock.h"
#include "logging/AppVersion.h"
#include "platform/log/LogArchive.h"
#include "platform/log/SystemLog.h"

#include <QString>
#include <QTimeZone>

namespace penwick {

// Builds the plain-text export of the program's own log lines of the last 24 hours, as the
// "Download Logs…" command saves it: this run's from its store, earlier runs' from the archive
// on disk, so a restart after a problem keeps what led to it.
class LogExporter {
public:
    struct Environment {
        const LogEntryStore* store = nullptr;
        const Clock* clock = nullptr;
        AppVersion version;
        QString operatingSystem;
        // Where timestamps are shown; the computer's own zone by default.
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        // Where earlier runs' entries are kept; without it the export holds this run's only.
        const LogArchive* archive = nullptr;
    };

    static constexpr qint64 kWindowSeconds = 86400;

    explicit LogExporter(Environment environment);

    // The export of the shared system log, as of `clock`'s now.
    static LogExporter forCurrentProcess(const Clock& clock);

    QString exportText() const;

    static QString levelLabel(LogType type);
    static QString noEntriesLine() {
        return QStringLiteral("No log entries found for the last 24 hours.");
    }
    static QString tipLine();
    // Opens the entries when the log had to shed some of the last 24 hours; a count of 0 when
    // their number is not known.
    static QString leftOutLine(std::size_t count);

    // Where the save dialog opens: the user's Downloads folder, or the home folder when there is
    // none.
    static QString defaultSaveFolder();

private:
    QString timestamp(const QDateTime& date) const;

    Environment m_env;
};

} // namespace penwick
