#pragma once

#include "foundation/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <mutex>
#include <unordered_map>

namespace penwick {

// The app's scheduler: callbacks run on the thread that owns it (the main thread), driven by
// QTimer over the steady clock.
class QtScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    MonoTime now() const override;
    TimerId post(std::function<void()> callback) override;
    TimerId postAfter(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

    // The process-wide scheduler of the main thread, created on first use.
    static QtScheduler& main();

private:
    void startTimer(TimerId id, Duration delay, std::function<void()> callback);

    std::mutex m_mutex;
    TimerId m_nextId = 1;
    std::unordered_map<TimerId, QPointer<QTimer>> m_timers;
    // Posted from another thread and not yet started; true once cancelled.
    std::unordered_map<TimerId, bool> m_pendingStart;
};

} // namespace penwick
