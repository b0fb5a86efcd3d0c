#include "infrastructure/LogExporter.h"

#include "infrastructure/Log.h"

#include <QStringList>

namespace penwick {

LogExporter::LogExporter(Environment environment) : m_env(std::move(environment)) {}

LogExporter LogExporter::forCurrentProcess() {
    return LogExporter(Environment{&SystemLog::shared().store(), &SystemClock::instance(),
                                   AppVersion::current(), operatingSystemDescription(),
                                   QTimeZone::systemTimeZone()});
}

QString LogExporter::levelLabel(LogType type) {
    switch (type) {
    case LogType::debug: return QStringLiteral("DEBUG");
    case LogType::info: return QStringLiteral("INFO ");
    case LogType::notice: return QStringLiteral("NOTE ");
    case LogType::error: return QStringLiteral("ERROR");
    case LogType::fault: return QStringLiteral("FAULT");
    }
    return QStringLiteral("OTHER");
}

QString LogExporter::tipLine() {
    return QStringLiteral("Tip: Only lines from the current session are kept here, debug lines "
                          "only when PENWICK_LOG_LEVEL=debug is set. Every line also goes to the "
                          "terminal that started Penwick, or to the systemd journal "
                          "(journalctl --user).");
}

namespace {
// An entry is one line of the export whatever its message holds, so a message cannot pass
// itself off as further entries.
QString asOneLine(const QString& message) {
    if (!message.contains(QLatin1Char('\n')) && !message.contains(QLatin1Char('\r')))
        return message;
    QString line = message;
    line.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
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
    const auto entries = m_env.store->entriesSince(since);

    QStringList lines;
    lines.reserve(static_cast<qsizetype>(entries.size()) + 8);
    lines << QStringLiteral("Penwick Logs") << QStringLiteral("Exported: ") + timestamp(now)
          << QStringLiteral("App Version: ") + m_env.version.display()
          << QStringLiteral("Linux: ") + m_env.operatingSystem << QString(80, QLatin1Char('='))
          << QString();
    const qsizetype headerLines = lines.size();

    const QString subsystem = Log::subsystem();
    for (const LogEntry& entry : entries) {
        if (entry.subsystem != subsystem)
            continue;
        lines << QLatin1Char('[') + timestamp(entry.date()) + QStringLiteral("] [") +
                     levelLabel(entry.type) + QStringLiteral("] [") + entry.category +
                     QStringLiteral("] ") + asOneLine(entry.message);
    }
    if (lines.size() == headerLines)
        lines << noEntriesLine() << tipLine();
    return lines.join(QLatin1Char('\n'));
}

QString Log::exportRecentLogs() { return LogExporter::forCurrentProcess().exportText(); }

} // namespace penwick
