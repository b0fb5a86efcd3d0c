#pragma once

#include "foundation/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <unordered_map>

namespace penwick {

// The app's scheduler: callbacks run on the thread that owns it (the main thread), driven by
// QTimer over the steady clock. Work posted before that thread runs an event loop waits for it.
class QtScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    // The longest a single QTimer is armed for; a later deadline is reached by re-arming. QTimer
    // counts in int milliseconds, so anything near 24.8 days would wrap.
    static constexpr std::chrono::milliseconds kLongestArm = std::chrono::hours(24);

    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    MonoTime now() const override;
    TimerId post(std::function<void()> callback) override;
    TimerId postAfter(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

    // The process-wide scheduler of the main thread, created on first use. It lives on the main
    // thread whichever thread asks first, also before the application object exists.
    static QtScheduler& main();

    // How long to arm a timer for `remaining` time: rounded up to whole milliseconds, at most
    // kLongestArm, never negative.
    static std::chrono::milliseconds armInterval(Duration remaining);

    // For tests: the longest single arm, so the re-arming of long delays can be watched.
    void setLongestArmForTesting(std::chrono::milliseconds value) { m_longestArm = value; }

private:
    void startTimer(TimerId id, MonoTime deadline, std::function<void()> callback);
    void arm(QTimer* timer, MonoTime deadline);

    std::mutex m_mutex;
    TimerId m_nextId = 1;
    std::unordered_map<TimerId, QPointer<QTimer>> m_timers;
    // Posted from another thread, or before the event loop, and not yet started; true once
    // cancelled.
    std::unordered_map<TimerId, bool> m_pendingStart;
    std::chrono::milliseconds m_longestArm = kLongestArm;
};

} // namespace penwick
