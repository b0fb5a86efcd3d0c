#pragma once

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace penwick {

// Copies a store's write-ahead log back into its file on a thread and connection of its own, so
// that no commit of the owner's connection runs a checkpoint and waits for its disk syncs (tens
// of milliseconds on a busy disk, whatever the number of pages). SQLite's own checkpoint after a
// commit is turned off on the owner's connection; each commit that leaves the log at
// kCheckpointPages pages or more asks this thread for a passive checkpoint, which never blocks the
// owner's reads or writes. Should the thread's connection not open, the owner's connection
// checkpoints after its commits as before: the log never grows without bound. A kill at any
// moment leaves a consistent store: SQLite's checkpoint is crash-safe in itself.
class WalCheckpointer {
public:
    // SQLite's own threshold.
    static constexpr int kCheckpointPages = 1000;
    // A log that has grown this far (about 400 MB: writes that never paused for the thread to
    // catch up) is copied back by the owner's commit, as SQLite would, so it stops growing.
    static constexpr int kOwnerCheckpointPages = 100 * kCheckpointPages;

    // Takes over the checkpoints of `owner`, an open connection to `path` in write-ahead-log mode
    // through SQLite's file system layer `vfs` (null for its default), which the thread's
    // connection opens the file through too.
    WalCheckpointer(sqlite3* owner, QString path, const char* vfs = nullptr);
    // Finishes the checkpoint in hand and closes the thread's connection; the owner's connection
    // checkpoints from then on.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Whether the thread's connection is open and takes the checkpoints.
    bool isRunning() const;
    // Blocks until no checkpoint is asked for or running. For tests and tools.
    void waitUntilIdle();
    // How many checkpoints the thread has run.
    int checkpointsRun() const;

private:
    static int afterCommit(void* self, sqlite3* db, const char* name, int pages);
    void run();
    void request();

    sqlite3* m_owner;
    const QString m_path;
    const char* const m_vfs;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_requested = false;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_running = false;
    bool m_started = false;
    int m_checkpoints = 0;
    std::thread m_thread;
};

} // namespace penwick
