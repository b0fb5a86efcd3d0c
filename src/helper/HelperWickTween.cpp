#include "helper/HelperWickTween.h"

#include <algorithm>

namespace penwick {

HelperWickTween::HelperWickTween(Scheduler& scheduler, double value)
    : m_scheduler(scheduler), m_value(value) {}

HelperWickTween::~HelperWickTween() {
    *m_alive = false;
    stop();
}

void HelperWickTween::start(double to, Duration duration, QEasingCurve::Type easing,
                            std::function<void(double)> onFrame, std::function<void()> onDone) {
    stop();
    m_from = m_value;
    m_to = to;
    m_start = m_scheduler.now();
    m_duration = std::max(duration, Duration::zero());
    m_curve = QEasingCurve(easing);
    m_onFrame = std::move(onFrame);
    m_onDone = std::move(onDone);
    frame(m_generation);
}

void HelperWickTween::stop() {
    ++m_generation;
    if (m_timer)
        m_scheduler.cancel(*m_timer);
    m_timer.reset();
}

void HelperWickTween::frame(std::uint64_t generation) {
    if (generation != m_generation)
        return;
    m_timer.reset();
    const Duration elapsed = m_scheduler.now() - m_start;
    const double progress =
        m_duration <= Duration::zero()
            ? 1.0
            : std::clamp(double(elapsed.count()) / double(m_duration.count()), 0.0, 1.0);
    m_value =
        progress >= 1.0 ? m_to : m_from + (m_to - m_from) * m_curve.valueForProgress(progress);
    // The callbacks may start this tween again or destroy its owner.
    const std::shared_ptr<bool> alive = m_alive;
    if (m_onFrame)
        m_onFrame(m_value);
    if (!*alive || generation != m_generation)
        return;
    if (progress >= 1.0) {
        ++m_generation;
        auto done = std::move(m_onDone);
        m_onDone = {};
        if (done)
            done();
        return;
    }
    const Duration left = m_duration - elapsed;
    m_timer = m_scheduler.postAfter(std::min(kFrame, left), [this, alive, generation] {
        if (*alive)
            frame(generation);
    });
}

} // namespace penwick
