#pragma once

#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace penwick {

// Work handed to a worker that cannot take it. Nothing is dropped: the caller hears at once.
class WorkerError : public Error {
public:
    enum Code {
        // More work is waiting than the worker holds.
        QueueFull = 1,
        // The worker is shutting down.
        Stopped,
    };
    WorkerError(Code code, QString worker);

    // The worker's name, for logs.
    const QString& worker() const { return m_worker; }

private:
    QString m_worker;
};

// One thread of its own that runs blocking work (disk, databases, crypto, decoding) one item at a
// time, in the order it was handed over, for a service whose callers live on the main thread.
//
// - run() hands over work and returns a task to await on the thread of `home`: the work's value
//   comes back there, and so does the exception it threw.
// - post() hands over work that nobody awaits; its failure is reported as an unhandled task error.
// - runAndWait() blocks the calling thread until the work is done: for the synchronous forms that
//   tools and tests use, never on the event loop.
//
// At most `capacity` items wait to start. Handing over more throws WorkerError (from run(), the
// task fails with it) instead of dropping work or making a caller on the event loop wait. With a
// gathering delay the worker, once woken, waits that long before it runs what has arrived, so a
// burst of small items costs one wake-up instead of one each.
// Destroying the worker first runs everything already handed over; work must not destroy its own
// worker. The work's callable is destroyed on the worker's thread.
//
// When `home` runs workers inline (the virtual scheduler of tests), the work runs at once on the
// calling thread instead, so a test that drives time by hand sees one thread and one order.
class SerialWorker {
public:
    struct Options {
        std::size_t capacity = 1024;
        std::chrono::microseconds gatheringDelay{0};
    };

    SerialWorker(QString name, Scheduler& home, Options options);
    SerialWorker(QString name, Scheduler& home) : SerialWorker(std::move(name), home, Options()) {}
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    template <typename F> Task<std::invoke_result_t<F&>> run(F work);
    template <typename F> void post(F work);
    template <typename F> std::invoke_result_t<F&> runAndWait(F work);

    // Blocks until nothing waits and nothing runs. For shutdown and tests; a no-op on the
    // worker's own thread, where it could only wait for itself.
    void waitUntilIdle();

    const QString& name() const { return m_name; }
    bool runsInline() const { return m_inline; }
    // True on the worker's own thread: inside the work it runs.
    bool isWorkerThread() const;

private:
    struct Job {
        virtual ~Job() = default;
        virtual void execute() noexcept = 0;
    };

    template <typename R> struct Outcome {
        using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
        std::optional<Value> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

    template <typename R, typename F> struct RunJob final : Job {
        RunJob(F w, std::shared_ptr<Outcome<R>> o, Scheduler* resumeOn)
            : work(std::move(w)), outcome(std::move(o)), home(resumeOn) {}
        void execute() noexcept override {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    outcome->value.emplace();
                } else {
                    outcome->value.emplace(work());
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
            if (home) {
                // The awaiting coroutine goes on where it was suspended.
                home->post([outcome = outcome] { outcome->waiter.resume(); });
            }
        }
        F work;
        std::shared_ptr<Outcome<R>> outcome;
        Scheduler* home;
    };

    // Copyable, as QCoro copies what it awaits; the copies share the one job.
    template <typename R> class RunAwaitable {
    public:
        RunAwaitable(SerialWorker& worker, std::shared_ptr<Outcome<R>> outcome,
                     std::unique_ptr<Job> job)
            : m_worker(&worker), m_outcome(std::move(outcome)),
              m_job(std::make_shared<std::unique_ptr<Job>>(std::move(job))) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiter) {
            if (m_worker->runsInline()) {
                (*m_job)->execute();
                return false;
            }
            m_outcome->waiter = waiter;
            try {
                m_worker->submit(std::move(*m_job));
            } catch (...) {
                m_outcome->error = std::current_exception();
                return false;
            }
            return true;
        }
        // Reads only the outcome: the worker may be gone by the time the coroutine resumes.
        R await_resume() {
            if (m_outcome->error) {
                std::rethrow_exception(m_outcome->error);
            }
            if constexpr (!std::is_void_v<R>) {
                return std::move(*m_outcome->value);
            }
        }

    private:
        SerialWorker* m_worker;
        std::shared_ptr<Outcome<R>> m_outcome;
        std::shared_ptr<std::unique_ptr<Job>> m_job;
    };

    template <typename F> struct PostJob final : Job {
        explicit PostJob(F w) : work(std::move(w)) {}
        void execute() noexcept override {
            try {
                work();
            } catch (...) {
                reportUnhandledTaskError(std::current_exception());
            }
        }
        F work;
    };

    template <typename R> struct WaitJob final : Job {
        explicit WaitJob(std::packaged_task<R()> t) : task(std::move(t)) {}
        void execute() noexcept override { task(); }
        std::packaged_task<R()> task;
    };

    // Queues `job`; throws WorkerError when the queue is full or the worker is stopping.
    void submit(std::unique_ptr<Job> job);
    void loop();

    const QString m_name;
    Scheduler& m_home;
    const std::size_t m_capacity;
    const std::chrono::microseconds m_gatheringDelay;
    const bool m_inline;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::unique_ptr<Job>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

template <typename F> Task<std::invoke_result_t<F&>> SerialWorker::run(F work) {
    using R = std::invoke_result_t<F&>;
    auto outcome = std::make_shared<Outcome<R>>();
    auto job =
        std::make_unique<RunJob<R, F>>(std::move(work), outcome, m_inline ? nullptr : &m_home);
    // Named, not a temporary: g++ 12 destroys awaited temporaries twice.
    RunAwaitable<R> awaitable(*this, std::move(outcome), std::move(job));
    if constexpr (std::is_void_v<R>) {
        co_await awaitable;
    } else {
        co_return co_await awaitable;
    }
}

template <typename F> void SerialWorker::post(F work) {
    auto job = std::make_unique<PostJob<F>>(std::move(work));
    if (m_inline) {
        job->execute();
        return;
    }
    submit(std::move(job));
}

template <typename F> std::invoke_result_t<F&> SerialWorker::runAndWait(F work) {
    using R = std::invoke_result_t<F&>;
    if (m_inline || isWorkerThread()) {
        return work();
    }
    std::packaged_task<R()> task(std::move(work));
    std::future<R> result = task.get_future();
    submit(std::make_unique<WaitJob<R>>(std::move(task)));
    return result.get();
}

} // namespace penwick
