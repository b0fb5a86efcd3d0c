#include "platform/log/SystemLog.h"

#include "platform/log/LogArchive.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <sys/stat.h>

namespace penwick {

namespace {

LogType minimumFromEnvironment() {
    const QByteArray level = qgetenv("PENWICK_LOG_LEVEL").trimmed().toLower();
    return level == "debug" ? LogType::debug : LogType::info;
}

// journald sets JOURNAL_STREAM to "device:inode" of the stream it connected to stderr; only when
// stderr still is that stream do priority prefixes mean anything.
bool stderrIsJournal() {
    const QByteArray value = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = value.indexOf(':');
    if (colon <= 0)
        return false;
    struct stat st {};
    if (fstat(2, &st) != 0)
        return false;
    bool okDev = false;
    bool okIno = false;
    const auto dev = value.left(colon).toULongLong(&okDev);
    const auto ino = value.mid(colon + 1).toULongLong(&okIno);
    return okDev && okIno && dev == static_cast<unsigned long long>(st.st_dev) &&
           ino == static_cast<unsigned long long>(st.st_ino);
}

int syslogPriority(LogType type) {
    switch (type) {
    case LogType::debug:
        return 7;
    case LogType::info:
        return 6;
    case LogType::notice:
        return 5;
    case LogType::error:
        return 3;
    case LogType::fault:
        return 2;
    }
    return 6;
}

// The second an instant falls in, rounding down also before 1970.
qint64 secondOf(qint64 msecsSinceEpoch) {
    return msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000 : (msecsSinceEpoch - 999) / 1000;
}

std::size_t weight(const LogEntry& entry) {
    return static_cast<std::size_t>(entry.message.size() + entry.category.size() +
                                    entry.subsystem.size());
}

} // namespace

LogEntryStore::LogEntryStore(std::size_t maxEntries, std::size_t maxChars)
    : m_maxEntries(maxEntries == 0 ? 1 : maxEntries), m_maxChars(maxChars) {}

void LogEntryStore::append(LogEntry entry) {
    if (entry.message.size() > kMaxMessageChars) {
        // Never keep half of a surrogate pair: the export would show it as a broken character.
        const bool splitsPair = entry.message.at(kMaxMessageChars - 1).isHighSurrogate();
        entry.message.truncate(kMaxMessageChars - (splitsPair ? 1 : 0));
        entry.message.append(QStringLiteral("…"));
    }
    const std::size_t w = weight(entry);
    std::lock_guard lock(m_mutex);
    if (m_count == m_ring.size() && m_ring.size() < m_maxEntries) {
        // Grow while below the limit; straighten a wrapped ring first so order survives.
        std::rotate(m_ring.begin(), m_ring.begin() + static_cast<std::ptrdiff_t>(m_head),
                    m_ring.end());
        m_head = 0;
        m_ring.push_back(std::move(entry));
    } else {
        if (m_count == m_ring.size()) { // full: the newest replaces the oldest
            shedLocked(m_ring[m_head]);
            m_head = (m_head + 1) % m_ring.size();
            --m_count;
        }
        m_ring[(m_head + m_count) % m_ring.size()] = std::move(entry);
    }
    ++m_count;
    m_chars += w;
    evictLocked();
}

void LogEntryStore::evictLocked() {
    while (m_chars > m_maxChars && m_count > 1) {
        LogEntry& oldest = m_ring[m_head];
        shedLocked(oldest);
        oldest = LogEntry{};
        m_head = (m_head + 1) % m_ring.size();
        --m_count;
    }
}

void LogEntryStore::shedLocked(const LogEntry& entry) {
    m_chars -= weight(entry);
    const qint64 second = secondOf(entry.msecsSinceEpoch);
    std::map<qint64, std::size_t>& counts = m_shed[entry.subsystem];
    // Entries leave roughly in time order, so the newest second is nearly always the one.
    if (!counts.empty() && std::prev(counts.end())->first == second) {
        ++std::prev(counts.end())->second;
        return;
    }
    ++counts[second];
    const qint64 forgetBefore = std::prev(counts.end())->first - kShedMemorySeconds;
    counts.erase(counts.begin(), counts.lower_bound(forgetBefore));
}

std::vector<LogEntry> LogEntryStore::entriesSince(qint64 sinceMsecsSinceEpoch) const {
    std::lock_guard lock(m_mutex);
    std::vector<LogEntry> result;
    for (std::size_t i = 0; i < m_count; ++i) {
        const LogEntry& entry = at(i);
        if (entry.msecsSinceEpoch >= sinceMsecsSinceEpoch)
            result.push_back(entry);
    }
    return result;
}

LogExcerpt LogEntryStore::excerpt(const QString& subsystem, qint64 sinceMsecsSinceEpoch) const {
    std::lock_guard lock(m_mutex);
    LogExcerpt result;
    for (std::size_t i = 0; i < m_count; ++i) {
        const LogEntry& entry = at(i);
        if (entry.msecsSinceEpoch >= sinceMsecsSinceEpoch && entry.subsystem == subsystem)
            result.entries.push_back(entry);
    }
    if (const auto shed = m_shed.constFind(subsystem); shed != m_shed.constEnd()) {
        // A second counts when any part of it falls at or after `since`.
        for (auto it = shed->lower_bound(secondOf(sinceMsecsSinceEpoch)); it != shed->end(); ++it)
            result.leftOut += it->second;
    }
    return result;
}

std::size_t LogEntryStore::size() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

std::size_t LogEntryStore::characterCount() const {
    std::lock_guard lock(m_mutex);
    return m_chars;
}

void LogEntryStore::clear() {
    std::lock_guard lock(m_mutex);
    m_ring.clear();
    m_head = 0;
    m_count = 0;
    m_chars = 0;
    m_shed.clear();
}

SystemLog::SystemLog() : m_minimum(minimumFromEnvironment()), m_toJournal(stderrIsJournal()) {}

// The shared log is never destroyed, so its archive outlives every thread that writes.
SystemLog::~SystemLog() {
    delete m_archive.load(std::memory_order_acquire);
}

SystemLog& SystemLog::shared() {
    static SystemLog* const instance = new SystemLog();
    return *instance;
}

void SystemLog::keepArchive(std::unique_ptr<LogArchive> archive) {
    if (!archive || m_archive.load(std::memory_order_acquire))
        return;
    // The lines of this run so far, then every later one. Start-up sets it before other threads
    // log, so no line falls between the two.
    for (const LogEntry& entry : m_store.entriesSince(std::numeric_limits<qint64>::min()))
        archive->append(entry);
    m_archive.store(archive.release(), std::memory_order_release);
}

QString SystemLog::typeName(LogType type) {
    switch (type) {
    case LogType::debug:
        return QStringLiteral("debug");
    case LogType::info:
        return QStringLiteral("info");
    case LogType::notice:
        return QStringLiteral("notice");
    case LogType::error:
        return QStringLiteral("error");
    case LogType::fault:
        return QStringLiteral("fault");
    }
    return QStringLiteral("info");
}

void SystemLog::write(const QString& subsystem, const QString& category, LogType type,
                      const QString& text) {
    if (!isEnabled(type))
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    LogEntry entry{now, type, subsystem, category, text};
    if (LogArchive* archive = m_archive.load(std::memory_order_acquire))
        archive->append(entry);
    m_store.append(std::move(entry));
    if (isEchoEnabled())
        echo(now, category, type, text);
}

// Writing goes on while the process exits, after Qt's own global objects (locales, calendars,
// time zones) may be gone, so the echo uses none of them: the C library formats the time.
void SystemLog::echo(qint64 msecsSinceEpoch, const QString& category, LogType type,
                     const QString& text) const {
    QByteArray line;
    if (m_toJournal) {
        line = '<' + QByteArray::number(syslogPriority(type)) + '>';
    } else {
        const std::time_t seconds = static_cast<std::time_t>(msecsSinceEpoch / 1000);
        std::tm local{};
        localtime_r(&seconds, &local);
        char stamp[96];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ",
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec, static_cast<int>(msecsSinceEpoch % 1000));
        line = stamp;
        line += typeName(type).toLatin1().leftJustified(7, ' ');
    }
    line += '[' + category.toUtf8() + "] ";
    // One entry is one line, whatever the message holds.
    QByteArray body = text.toUtf8();
    body.replace('\r', "\\r");
    body.replace('\n', "\\n");
    line += body;
    line += '\n';
    // A single fwrite keeps lines from different threads whole.
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

SystemLogger::SystemLogger(QString subsystem, QString category, SystemLog* log)
    : m_subsystem(std::move(subsystem)), m_category(std::move(category)),
      m_log(log ? log : &SystemLog::shared()) {}

void SystemLogger::write(LogType type, const QString& text) const {
    m_log->write(m_subsystem, m_category, type, text);
}

void SystemLogger::writeWithPrivateDetail(LogType type, const QString& text,
                                          const QString& /*privateDetail*/) const {
    m_log->write(m_subsystem, m_category, type,
                 text + QStringLiteral(" [") + redactedPlaceholder() + QLatin1Char(']'));
}

} // namespace penwick
