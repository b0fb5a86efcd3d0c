#pragma once

#include "platform/log/SystemLog.h"

#include <QString>

#include <cstddef>
#include <mutex>
#include <optional>

namespace penwick {

// The log kept on disk, so that an export covers the last day across restarts: a user who
// restarts after a problem still hands over what led to it. Two files in one folder, the current
// one and the one before; when the current one is full it becomes the one before and the oldest
// is dropped. Each entry is one line of tab-separated fields: time, type, run, subsystem,
// category, message. Files are the user's alone. Writing never fails and never blocks on more
// than a short lock and one write; a folder that cannot be written keeps nothing, and says why.
//
// A flood (thousands of lines at once) would push the day's earlier lines out of both files:
// beyond a burst of kBurstLines, lines are kept at kLinesPerSecond, and one line says how many
// were left out when writing resumes.
class LogArchive {
public:
    static constexpr std::size_t kDefaultMaxBytes = 8 * 1024 * 1024;
    static constexpr int kBurstLines = 2000;
    static constexpr int kLinesPerSecond = 5;

    // `maxBytes` bounds the two files together. `run` marks this process's entries; the process
    // id and the time it began by default.
    explicit LogArchive(QString folder, std::size_t maxBytes = kDefaultMaxBytes,
                        QString run = QString());
    ~LogArchive();
    LogArchive(const LogArchive&) = delete;
    LogArchive& operator=(const LogArchive&) = delete;

    // "Penwick/Logs" in the user's data folder.
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }
    // This process's run, as its entries are marked: the process id and the time it began.
    const QString& run() const { return m_run; }

    void append(const LogEntry& entry);

    // The entries of `subsystem` at or after `since`, oldest file first, leaving out those of
    // `skipRun` (the current process's, which its own store holds in full). `earlierDropped`
    // says when the size limit dropped entries of that time.
    LogExcerpt excerpt(const QString& subsystem, qint64 sinceMsecsSinceEpoch,
                       const QString& skipRun) const;

    QString currentPath() const;
    QString previousPath() const;

    // Why nothing is written, once writing failed (the system's words: "Not a directory",
    // "No space left on device"); none while it works.
    std::optional<QString> failure() const;

private:
    bool openLocked();
    void rotateLocked();
    void failLocked(int error);
    // Whether the flood allowance lets a line written at `msecs` in.
    bool admitLocked(qint64 msecs);
    void writeLocked(const LogEntry& entry);
    QString droppedPath() const;

    const QString m_folder;
    const std::size_t m_maxFileBytes;
    const QString m_run;
    mutable std::mutex m_mutex;
    int m_fd = -1;
    std::size_t m_size = 0;
    bool m_failed = false;
    std::optional<QString> m_failure;
    double m_allowance = kBurstLines;
    std::optional<qint64> m_allowanceAt;
    qint64 m_leftOut = 0;
    qint64 m_leftOutSince = 0;
};

} // namespace penwick
