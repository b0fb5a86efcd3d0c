#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <sys/types.h>

namespace penwick {

// A chain of programs joined by pipes and kept running between requests: each request is written
// to the first program's input followed by a NUL byte, and the answer is what the last program
// writes up to the NUL byte that ends it (the "null-flush" convention of stream tools).
//
// The programs run in a process group of their own with stderr discarded and a UTF-8 locale.
// They are started by the first request, and started afresh by the next request after any of them
// has exited or was killed. A request that gets no answer within its time limit, or whose
// pipeline dies under it, stops the whole group, so a hung program never blocks later requests.
//
// Not thread-safe: one thread at a time.
class NullFlushPipeline {
public:
    struct Stage {
        QString program; // looked up in PATH
        QStringList arguments;
    };

    enum class Failure { none, startFailed, died, timedOut };

    explicit NullFlushPipeline(QList<Stage> stages);
    ~NullFlushPipeline();
    NullFlushPipeline(const NullFlushPipeline&) = delete;
    NullFlushPipeline& operator=(const NullFlushPipeline&) = delete;

    // The answer to `input` (NUL bytes in it are dropped). On failure returns an empty array and
    // sets `failure`; `detail` then says why, for logs. When a program of a running pipeline turns
    // out to have died, the request is tried once more on a fresh pipeline.
    QByteArray request(const QByteArray& input, std::chrono::milliseconds timeout, Failure& failure,
                       QString* detail = nullptr);

    // True while every program of the pipeline is running.
    bool isRunning();
    // The programs' process ids, first to last; empty when not running.
    QList<pid_t> processIds() const { return m_pids; }
    // How many times the pipeline was started.
    int starts() const { return m_starts; }
    // Stops every program and reaps them.
    void stop();

    const QList<Stage>& stages() const { return m_stages; }

private:
    bool start(QString* detail);
    QByteArray exchange(const QByteArray& input, std::chrono::milliseconds timeout,
                        Failure& failure, QString* detail);

    QList<Stage> m_stages;
    QList<pid_t> m_pids;
    pid_t m_group = 0;
    int m_input = -1;  // our end of the first program's stdin
    int m_output = -1; // our end of the last program's stdout
    int m_starts = 0;
};

} // namespace penwick
