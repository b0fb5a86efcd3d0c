#pragma once

#include "foundation/Clock.h"
#include "foundation/Scheduler.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace penwick {

// A scheduler for tests: time stands still until advance() moves it, and due callbacks run in the
// order of their due time, then of posting. It is also a wall clock that moves with it.
//
// Serial workers resuming on it run their work inline, so such a test has one thread and one
// order. A test of the threads themselves turns that off and waits for the workers' results with
// runPendingUntil().
class VirtualScheduler final : public Scheduler, public Clock {
public:
    explicit VirtualScheduler(QDateTime wallStart = QDateTime(QDate(2026, 1, 5), QTime(9, 0),
                                                              Qt::UTC));

    MonoTime now() const override;
    QDateTime currentDateTime() const override;

    TimerId post(std::function<void()> callback) override;
    TimerId postAfter(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

    // Moves time forward by `delta`, running every callback that falls due on the way at its own
    // due time (so now() inside a callback reads that callback's time).
    void advance(Duration delta);
    void advanceSeconds(double value) { advance(seconds(value)); }
    // Runs what is due now, including what those callbacks post for now, without moving time.
    void runPending();
    // Moves time to the last pending callback and runs everything; stops after `limit` callbacks
    // so a self-rescheduling timer cannot loop forever.
    void runUntilIdle(int limit = 100000);

    std::size_t pendingCount() const;

    bool runsWorkersInline() const override;
    void setRunsWorkersInline(bool value);

    // Runs what is due now and, until `done` returns true, waits for callbacks that other threads
    // post (a worker handing back its result) and runs each as it comes. Time does not move.
    // False when `done` is still false after `patience` of real time without a post.
    bool runPendingUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds patience = std::chrono::seconds(30));
    // Moves the wall clock alone, as when the user changes the system time or a day passes.
    void setWallClock(const QDateTime& value);

private:
    bool runOneDue(MonoTime limit);

    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    bool m_runsWorkersInline = true;
    MonoTime m_now;
    QDateTime m_wallStart;
    MonoTime m_wallAnchor;
    TimerId m_nextId = 1;
    // Keyed by (due, id) so equal due times keep posting order.
    std::map<std::pair<MonoTime, TimerId>, std::function<void()>> m_queue;
    std::map<TimerId, MonoTime> m_dueById;
};

} // namespace penwick
