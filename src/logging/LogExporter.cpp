#include "logging/LogExporter.h"

#include "logging/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace penwick {

LogExporter::LogExporter(Environment environment) : m_env(std::move(environment)) {}

LogExporter LogExporter::forCurrentProcess(const Clock& clock) {
    return LogExporter(Environment{&SystemLog::shared().store(), &clock, AppVersion::current(),
                                   operatingSystemDescription(), QTimeZone::systemTimeZone(),
                                   SystemLog::shared().archive()});
}

QString LogExporter::levelLabel(LogType type) {
    switch (type) {
    case LogType::debug:
        return QStringLiteral("DEBUG");
    case LogType::info:
        return QStringLiteral("INFO ");
    case LogType::notice:
        return QStringLiteral("NOTE ");
    case LogType::error:
        return QStringLiteral("ERROR");
    case LogType::fault:
        return QStringLiteral("FAULT");
    }
    return QStringLiteral("OTHER");
}

QString LogExporter::leftOutLine(std::size_t count) {
    if (count == 0)
        return QStringLiteral("… earlier entries were left out to keep the log within its size "
                              "limit.");
    if (count == 1)
        return QStringLiteral("… 1 earlier entry was left out to keep the log within its size "
                              "limit.");
    return QStringLiteral("… %1 earlier entries were left out to keep the log within its size "
                          "limit.")
        .arg(count);
}

QString LogExporter::tipLine() {
    return QStringLiteral("Tip: Penwick keeps the last day of its log, across restarts; debug "
                          "lines only when PENWICK_LOG_LEVEL=debug is set. Every line also goes "
                          "to the terminal that started Penwick, or to the systemd journal "
                          "(journalctl --user).");
}

QString LogExporter::defaultSaveFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

namespace {
// An entry is one line of the export whatever its message holds, so a message cannot pass
// itself off as further entries: every character that some reader takes for a line break is
// written as an escape.
QString asOneLine(const QString& message) {
    static const QString breaks = QStringLiteral("\r\n\v\f\u0085\u2028\u2029");
    const auto isBreak = [](QChar c) { return breaks.contains(c); };
    if (std::none_of(message.begin(), message.end(), isBreak))
        return message;
    QString line;
    line.reserve(message.size() + 8);
    for (const QChar c : message) {
        switch (c.unicode()) {
        case u'\r':
            line += QStringLiteral("\\r");
            break;
        case u'\n':
            line += QStringLiteral("\\n");
            break;
        case u'\v':
            line += QStringLiteral("\\v");
            break;
        case u'\f':
            line += QStringLiteral("\\f");
            break;
        case 0x0085:
            line += QStringLiteral("\\u0085");
            break;
        case 0x2028:
            line += QStringLiteral("\\u2028");
            break;
        case 0x2029:
            line += QStringLiteral("\\u2029");
            break;
        default:
            line += c;
        }
    }
    return line;
}
} // namespace

// Fixed digits and separators whatever the user's locale: QDateTime::toString with a format
// string is locale-independent.
QString LogExporter::timestamp(const QDateTime& date) const {
    return date.toTimeZone(m_env.timeZone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString LogExporter::exportText() const {
    const QDateTime now = m_env.clock->currentDateTime();
    const qint64 since = now.toMSecsSinceEpoch() - kWindowSeconds * 1000;
    LogExcerpt excerpt = m_env.store->excerpt(Log::subsystem(), since);
    if (m_env.archive) {
        LogExcerpt earlier = m_env.archive->excerpt(Log::subsystem(), since, m_env.archive->run());
        excerpt.entries.insert(excerpt.entries.begin(),
                               std::make_move_iterator(earlier.entries.begin()),
                               std::make_move_iterator(earlier.entries.end()));
        excerpt.earlierDropped = earlier.earlierDropped;
    }
    // Threads can write out of step; the export reads in time order, and equal times keep the
    // order they were written in.
    std::stable_sort(
        excerpt.entries.begin(), excerpt.entries.end(),
        [](const LogEntry& a, const LogEntry& b) { return a.msecsSinceEpoch < b.msecsSinceEpoch; });

    QStringList lines;
    lines.reserve(static_cast<qsizetype>(excerpt.entries.size()) + 9);
    lines << QStringLiteral("Penwick Logs") << QStringLiteral("Exported: ") + timestamp(now)
          << QStringLiteral("App Version: ") + m_env.version.display()
          << QStringLiteral("Linux: ") + m_env.operatingSystem << QString(80, QLatin1Char('='))
          << QString();
    const qsizetype headerLines = lines.size();

    if (excerpt.leftOut > 0 || excerpt.earlierDropped)
        lines << leftOutLine(excerpt.earlierDropped ? 0 : excerpt.leftOut);
    for (const LogEntry& entry : excerpt.entries) {
        lines << QLatin1Char('[') + timestamp(entry.date()) + QStringLiteral("] [") +
                     levelLabel(entry.type) + QStringLiteral("] [") + entry.category +
                     QStringLiteral("] ") + asOneLine(entry.message);
    }
    if (lines.size() == headerLines)
        lines << noEntriesLine() << tipLine();
    return lines.join(QLatin1Char('\n'));
}

QString Log::exportRecentLogs(const Clock& clock) {
    return LogExporter::forCurrentProcess(clock).exportText();
}

} // namespace penwick
