#include "foundation/QtScheduler.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace penwick {

namespace {

// Static initialisation runs on the thread that goes on to run main(), before any other thread
// of ours exists. Asking here also makes Qt adopt this thread as its main thread, so a worker
// that touches Qt first cannot take that place.
QThread* const g_mainThread = QThread::currentThread();

} // namespace

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {}

QtScheduler::~QtScheduler() {
    std::lock_guard lock(m_mutex);
    for (auto& [id, timer] : m_timers) {
        delete timer.data();
    }
}

QtScheduler& QtScheduler::main() {
    static QtScheduler* scheduler = [] {
        auto* s = new QtScheduler();
        const QCoreApplication* app = QCoreApplication::instance();
        QThread* home = app ? app->thread() : g_mainThread;
        if (home && s->thread() != home) {
            // Allowed from here: the new object still belongs to the calling thread.
            s->moveToThread(home);
        }
        return s;
    }();
    return *scheduler;
}

MonoTime QtScheduler::now() const {
    return std::chrono::steady_clock::now();
}

std::chrono::milliseconds QtScheduler::armInterval(Duration remaining) {
    if (remaining <= Duration::zero()) {
        return std::chrono::milliseconds::zero();
    }
    if (remaining >= kLongestArm) {
        return kLongestArm;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(remaining);
}

TimerId QtScheduler::post(std::function<void()> callback) {
    return postAfter(Duration::zero(), std::move(callback));
}

TimerId QtScheduler::postAfter(Duration delay, std::function<void()> callback) {
    // The deadline is fixed now, however late the timer gets started.
    const MonoTime deadline = deadlineAfter(now(), std::max(delay, Duration::zero()));
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
    }
    // Timers belong to the scheduler's thread and need its event dispatcher, which the main
    // thread only has once the application object exists.
    if (QThread::currentThread() == thread() && QAbstractEventDispatcher::instance(thread())) {
        startTimer(id, deadline, std::move(callback));
    } else {
        {
            std::lock_guard lock(m_mutex);
            m_pendingStart.emplace(id, false);
        }
        QMetaObject::invokeMethod(
            this,
            [this, id, deadline, cb = std::move(callback)]() mutable {
                startTimer(id, deadline, std::move(cb));
            },
            Qt::QueuedConnection);
    }
    return id;
}

void QtScheduler::arm(QTimer* timer, MonoTime deadline) {
    const Duration remaining = deadline - now();
    const std::chrono::milliseconds interval = remaining <= Duration::zero()
                                                   ? std::chrono::milliseconds::zero()
                                                   : std::min(armInterval(remaining), m_longestArm);
    timer->start(interval);
}

void QtScheduler::startTimer(TimerId id, MonoTime deadline, std::function<void()> callback) {
    std::lock_guard lock(m_mutex);
    if (auto pending = m_pendingStart.find(id); pending != m_pendingStart.end()) {
        const bool cancelled = pending->second;
        m_pendingStart.erase(pending);
        if (cancelled) {
            return;
        }
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, timer, deadline, cb = std::move(callback)] {
        if (now() < deadline) {
            arm(timer, deadline); // one leg of a long delay
            return;
        }
        {
            std::lock_guard inner(m_mutex);
            m_timers.erase(id);
        }
        timer->deleteLater();
        cb();
    });
    m_timers.emplace(id, timer);
    arm(timer, deadline);
}

void QtScheduler::cancel(TimerId id) {
    QTimer* timer = nullptr;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end()) {
            if (auto pending = m_pendingStart.find(id); pending != m_pendingStart.end()) {
                pending->second = true;
            }
            return;
        }
        timer = it->second.data();
        m_timers.erase(it);
    }
    if (timer) {
        if (QThread::currentThread() == thread()) {
            timer->stop();
            timer->deleteLater();
        } else {
            QMetaObject::invokeMethod(timer, [timer] {
                timer->stop();
                timer->deleteLater();
            });
        }
    }
}

} // namespace penwick
