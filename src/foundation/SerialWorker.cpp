#include "foundation/SerialWorker.h"

#include <QtGlobal>

#include <pthread.h>

namespace penwick {

namespace {

QString messageFor(WorkerError::Code code) {
    switch (code) {
    case WorkerError::QueueFull:
        return QStringLiteral("Penwick is still busy with earlier work. Try again in a moment.");
    case WorkerError::Stopped:
        return QStringLiteral("Penwick is shutting down and cannot do this now.");
    }
    return {};
}

} // namespace

WorkerError::WorkerError(Code code, QString worker)
    : Error(QStringLiteral("penwick.worker"), code, messageFor(code)), m_worker(std::move(worker)) {
}

SerialWorker::SerialWorker(QString name, Scheduler& home, Options options)
    : m_name(std::move(name)), m_home(home),
      m_capacity(options.capacity == 0 ? 1 : options.capacity),
      m_gatheringDelay(options.gatheringDelay), m_inline(home.runsWorkersInline()) {
    if (!m_inline) {
        m_thread = std::thread([this] { loop(); });
        // Named for debuggers and `top`; the kernel keeps 15 bytes.
        pthread_setname_np(m_thread.native_handle(), m_name.left(15).toUtf8().constData());
    }
}

SerialWorker::~SerialWorker() {
    if (!m_thread.joinable()) {
        return;
    }
    if (isWorkerThread()) {
        qFatal("SerialWorker %s was destroyed by its own work", qPrintable(m_name));
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool SerialWorker::isWorkerThread() const {
    return !m_inline && std::this_thread::get_id() == m_thread.get_id();
}

void SerialWorker::submit(std::unique_ptr<Job> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            throw WorkerError(WorkerError::Stopped, m_name);
        }
        if (m_queue.size() >= m_capacity) {
            throw WorkerError(WorkerError::QueueFull, m_name);
        }
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialWorker::waitUntilIdle() {
    if (m_inline || isWorkerThread()) {
        return;
    }
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void SerialWorker::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            return; // stopping, and everything handed over has run
        }
        if (m_gatheringDelay.count() > 0 && !m_stopping) {
            // Busy meanwhile, so waitUntilIdle() waits for what is gathering.
            m_busy = true;
            lock.unlock();
            std::this_thread::sleep_for(m_gatheringDelay);
            lock.lock();
        }
        std::unique_ptr<Job> job = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        job->execute();
        job.reset(); // the callable goes here, on this thread
        lock.lock();
        m_busy = false;
        if (m_queue.empty()) {
            m_idle.notify_all();
        }
    }
}

} // namespace penwick
