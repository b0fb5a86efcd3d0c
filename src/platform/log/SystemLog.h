#pragma once

#include <QDateTime>
#include <QString>

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Linux has no unified system log that a process can read its own entries back from, so the
// program keeps one of its own: every entry goes to stderr (or the journal, when stderr is a
// journal stream) and into a bounded in-process store from which the user exports the last day.

namespace penwick {

// The kinds of entry, in increasing severity. `notice` is what other systems call "default".
enum class LogType { debug, info, notice, error, fault };

struct LogEntry {
    qint64 msecsSinceEpoch = 0;
    LogType type = LogType::info;
    QString subsystem;
    QString category;
    QString message;

    QDateTime date() const { return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC); }
};

// Entries of one subsystem from some time on, and how many more there were.
struct LogExcerpt {
    // In the order they were written, which threads can make differ slightly from time order.
    std::vector<LogEntry> entries;
    // Entries from that time on (to the second) that the store shed to stay within its limits.
    std::size_t leftOut = 0;
    // Whether further entries of that time were dropped, in a number nobody kept.
    bool earlierDropped = false;
};

// A ring of the most recent entries, bounded both in count and in the characters it holds, so a
// process that runs for days keeps a steady footprint. What it sheds it still counts, per second
// of their time, for the last kShedMemorySeconds. Safe from any thread.
class LogEntryStore {
public:
    static constexpr qint64 kShedMemorySeconds = 2 * 86400;

    static constexpr std::size_t kDefaultMaxEntries = 50000;
    static constexpr std::size_t kDefaultMaxChars = 16 * 1024 * 1024;
    // A single entry never keeps more than this many characters of its message.
    static constexpr qsizetype kMaxMessageChars = 16 * 1024;

    explicit LogEntryStore(std::size_t maxEntries = kDefaultMaxEntries,
                           std::size_t maxChars = kDefaultMaxChars);

    void append(LogEntry entry);
    // Entries at or after `since`, oldest first.
    std::vector<LogEntry> entriesSince(qint64 sinceMsecsSinceEpoch) const;
    // The entries of `subsystem` at or after `since`, with the count of those shed.
    LogExcerpt excerpt(const QString& subsystem, qint64 sinceMsecsSinceEpoch) const;
    std::size_t size() const;
    std::size_t characterCount() const;
    void clear();

private:
    void evictLocked();
    void shedLocked(const LogEntry& entry);

    const std::size_t m_maxEntries;
    const std::size_t m_maxChars;
    const LogEntry& at(std::size_t indexFromOldest) const {
        return m_ring[(m_head + indexFromOldest) % m_ring.size()];
    }

    mutable std::mutex m_mutex;
    // A ring that grows up to the entry limit and is then reused in place.
    std::vector<LogEntry> m_ring;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    std::size_t m_chars = 0;
    // Per subsystem: second of an entry's time → entries of that second that were shed.
    QHash<QString, std::map<qint64, std::size_t>> m_shed;
};

class LogArchive;

// The process-wide log back end. Writing never fails and never blocks on more than a short lock.
class SystemLog {
public:
    SystemLog();
    ~SystemLog();
    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;
    // Never destroyed: threads may still write while the process exits, after static
    // destructors have begun to run.
    static SystemLog& shared();

    // Types below the minimum are neither echoed nor stored. The default is info, or debug when
    // the environment sets PENWICK_LOG_LEVEL=debug.
    bool isEnabled(LogType type) const { return type >= m_minimum.load(std::memory_order_relaxed); }
    void setMinimumType(LogType type) { m_minimum.store(type, std::memory_order_relaxed); }

    // Echo to stderr is on by default; tests and benchmarks turn it off.
    void setEchoEnabled(bool enabled) { m_echo.store(enabled, std::memory_order_relaxed); }
    bool isEchoEnabled() const { return m_echo.load(std::memory_order_relaxed); }

    void write(const QString& subsystem, const QString& category, LogType type,
               const QString& text);

    LogEntryStore& store() { return m_store; }
    const LogEntryStore& store() const { return m_store; }

    // From now on every entry also goes to `archive`, which is kept for the life of the process;
    // the entries written so far go there first. Set once, by the program at start-up.
    void keepArchive(std::unique_ptr<LogArchive> archive);
    const LogArchive* archive() const { return m_archive.load(std::memory_order_acquire); }

    static QString typeName(LogType type);

private:
    void echo(qint64 msecsSinceEpoch, const QString& category, LogType type,
              const QString& text) const;

    std::atomic<LogType> m_minimum;
    std::atomic<bool> m_echo{true};
    bool m_toJournal = false;
    LogEntryStore m_store;
    std::atomic<LogArchive*> m_archive{nullptr};
};

// A logger of one subsystem and category: a cheap value to keep and copy.
class SystemLogger {
public:
    SystemLogger(QString subsystem, QString category, SystemLog* log = nullptr);

    const QString& subsystem() const { return m_subsystem; }
    const QString& category() const { return m_category; }

    bool isEnabled(LogType type) const { return m_log->isEnabled(type); }
    // Writes `text` as it stands, when the type is enabled.
    void write(LogType type, const QString& text) const;
    // Writes "text [<private>]": the detail is a private value (an email address, a user id) that
    // must never reach any log output, so it is redacted here rather than by the reader.
    void writeWithPrivateDetail(LogType type, const QString& text,
                                const QString& privateDetail) const;

    static QString redactedPlaceholder() { return QStringLiteral("<private>"); }

private:
    QString m_subsystem;
    QString m_category;
    SystemLog* m_log;
};

} // namespace penwick
