#pragma once

// Records, for every SQL statement that any SQLite connection opened while the probe lives runs,
// the thread that ran it.

#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace penwick::test {

class SqlThreadProbe {
public:
    SqlThreadProbe() {
        instance() = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attach));
    }
    ~SqlThreadProbe() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&attach));
        instance() = nullptr;
    }
    SqlThreadProbe(const SqlThreadProbe&) = delete;
    SqlThreadProbe& operator=(const SqlThreadProbe&) = delete;

    void clear() {
        std::lock_guard lock(m_mutex);
        m_runs.clear();
    }
    // The statements run on `thread`.
    QStringList ranOn(std::thread::id thread) const {
        std::lock_guard lock(m_mutex);
        QStringList out;
        for (const auto& [id, sql] : m_runs) {
            if (id == thread) {
                out << sql;
            }
        }
        return out;
    }
    // Every statement run, whichever thread ran it.
    QStringList all() const {
        std::lock_guard lock(m_mutex);
        QStringList out;
        for (const auto& run : m_runs) {
            out << run.second;
        }
        return out;
    }

private:
    static SqlThreadProbe*& instance() {
        static SqlThreadProbe* probe = nullptr;
        return probe;
    }
    static int attach(sqlite3* db, const char**, const void*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned, void*, void* statement, void*) {
        if (SqlThreadProbe* probe = instance()) {
            const QString sql =
                QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            std::lock_guard lock(probe->m_mutex);
            probe->m_runs.emplace_back(std::this_thread::get_id(), sql);
        }
        return 0;
    }

    mutable std::mutex m_mutex;
    std::vector<std::pair<std::thread::id, QString>> m_runs;
};

} // namespace penwick::test
