#include "platform/store/WalCheckpointer.h"

#include <QByteArray>

#include "platform/store/SqliteApi.h"

namespace penwick {

WalCheckpointer::WalCheckpointer(sqlite3* owner, QString path, const char* vfs)
    : m_owner(owner), m_path(std::move(path)), m_vfs(vfs) {
    m_thread = std::thread([this] { run(); });
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_started; });
    if (m_running) {
        sqlite().sqlite3_wal_hook(m_owner, &WalCheckpointer::afterCommit, this);
    }
}

WalCheckpointer::~WalCheckpointer() {
    if (m_running) {
        // Back to SQLite's own checkpoints, before the thread's connection goes.
        sqlite().sqlite3_wal_autocheckpoint(m_owner, kCheckpointPages);
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

int WalCheckpointer::afterCommit(void* self, sqlite3* db, const char* name, int pages) {
    if (pages >= kOwnerCheckpointPages) {
        // Writes that never pause leave the thread no moment to copy the log whole, and the log
        // only starts over once it is: the owner copies it itself rather than let it grow.
        sqlite().sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= kCheckpointPages) {
        static_cast<WalCheckpointer*>(self)->request();
    }
    return SQLITE_OK;
}

void WalCheckpointer::request() {
    {
        std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_wake.notify_one();
}

bool WalCheckpointer::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

int WalCheckpointer::checkpointsRun() const {
    std::lock_guard lock(m_mutex);
    return m_checkpoints;
}

void WalCheckpointer::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_requested && !m_busy; });
}

void WalCheckpointer::run() {
    sqlite3* db = nullptr;
    const QByteArray name = m_path.toUtf8();
    const bool opened =
        sqlite().sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 m_vfs) == SQLITE_OK;
    if (!opened) {
        sqlite().sqlite3_close(db);
        db = nullptr;
    }
    {
        std::lock_guard lock(m_mutex);
        m_running = opened;
        m_started = true;
    }
    m_idle.notify_all();
    std::unique_lock lock(m_mutex);
    while (opened) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping) {
            break;
        }
        m_requested = false;
        m_busy = true;
        lock.unlock();
        // A connection finds the log on its first read: until then it checkpoints nothing.
        sqlite().sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        // Passive: copies what no reader still needs and waits for nobody. A failure leaves
        // the log as it is; the next commit asks again.
        sqlite().sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                           nullptr);
        lock.lock();
        m_busy = false;
        ++m_checkpoints;
        if (!m_requested) {
            m_idle.notify_all();
        }
    }
    lock.unlock();
    sqlite().sqlite3_close(db);
}

} // namespace penwick
