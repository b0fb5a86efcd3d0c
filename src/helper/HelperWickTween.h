#pragma once

#include "foundation/Scheduler.h"

#include <QEasingCurve>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

// A number moved from one value to another over a duration, eased, in frames of about 16 ms
// timed by a Scheduler (the last frame lands exactly on the end value). Because the scheduler
// is the clock, a virtual scheduler steps it frame by frame in tests.
//
// Starting again while running continues from the value reached. Destroying or stopping it ends
// the frames; the value stays where it was. Main thread only.
class HelperWickTween final {
public:
    static constexpr Duration kFrame = std::chrono::milliseconds(16);

    explicit HelperWickTween(Scheduler& scheduler, double value = 0);
    ~HelperWickTween();
    HelperWickTween(const HelperWickTween&) = delete;
    HelperWickTween& operator=(const HelperWickTween&) = delete;

    // Moves to `to` over `duration`; `onFrame` gets every value (the first one at once), `onDone`
    // runs once after the end value. A zero duration jumps there in one frame.
    void start(double to, Duration duration, QEasingCurve::Type easing,
               std::function<void(double)> onFrame, std::function<void()> onDone = {});
    void stop();
    bool isRunning() const { return m_timer.has_value(); }
    double value() const { return m_value; }
    // The value the running tween is heading to, else the value.
    double target() const { return isRunning() ? m_to : m_value; }

private:
    void frame(std::uint64_t generation);

    Scheduler& m_scheduler;
    double m_value;
    double m_from = 0;
    double m_to = 0;
    MonoTime m_start{};
    Duration m_duration{};
    QEasingCurve m_curve;
    std::function<void(double)> m_onFrame;
    std::function<void()> m_onDone;
    std::optional<TimerId> m_timer;
    std::uint64_t m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
