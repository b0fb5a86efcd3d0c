#include "foundation/QtScheduler.h"

#include <QCoreApplication>
#include <QThread>

namespace penwick {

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
        if (auto* app = QCoreApplication::instance()) {
            s->moveToThread(app->thread());
        }
        return s;
    }();
    return *scheduler;
}

MonoTime QtScheduler::now() const { return std::chrono::steady_clock::now(); }

TimerId QtScheduler::post(std::function<void()> callback) {
    return postAfter(Duration::zero(), std::move(callback));
}

TimerId QtScheduler::postAfter(Duration delay, std::function<void()> callback) {
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
    }
    if (QThread::currentThread() == thread()) {
        startTimer(id, delay, std::move(callback));
    } else {
        {
            std::lock_guard lock(m_mutex);
            m_pendingStart.emplace(id, false);
        }
        // Timers belong to the scheduler's thread; hand the start over to it.
        QMetaObject::invokeMethod(
            this, [this, id, delay, cb = std::move(callback)]() mutable {
                startTimer(id, delay, std::move(cb));
            },
            Qt::QueuedConnection);
    }
    return id;
}

void QtScheduler::startTimer(TimerId id, Duration delay, std::function<void()> callback) {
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
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero()));
    timer->setInterval(ms);
    connect(timer, &QTimer::timeout, this, [this, id, timer, cb = std::move(callback)] {
        {
            std::lock_guard inner(m_mutex);
            m_timers.erase(id);
        }
        timer->deleteLater();
        cb();
    });
    m_timers.emplace(id, timer);
    timer->start();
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
