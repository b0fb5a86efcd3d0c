#include "voice/dictation/DictationPanels.h"

#include "voice/dictation/TranscribeState.h"

namespace penwick {

HeadlessTranscribePanel::HeadlessTranscribePanel(TranscribeState& state, Scheduler& scheduler,
                                                 std::function<void()> onAutoDismiss)
    : m_state(&state), m_scheduler(scheduler), m_onAutoDismiss(std::move(onAutoDismiss)) {
    connect(&state, &TranscribeState::statusChanged, this, &HeadlessTranscribePanel::statusChanged);
    connect(&state, &TranscribeState::replyTranscriptSnapshotChanged, this,
            &HeadlessTranscribePanel::statusChanged);
}

HeadlessTranscribePanel::~HeadlessTranscribePanel() {
    if (m_timer)
        m_scheduler.cancel(m_timer);
}

void HeadlessTranscribePanel::showCentered(double) {
    m_shown = true;
    statusChanged();
}

void HeadlessTranscribePanel::orderOut() {
    m_shown = false;
    if (m_timer)
        m_scheduler.cancel(m_timer);
    m_timer = 0;
}

void HeadlessTranscribePanel::statusChanged() {
    if (m_timer)
        m_scheduler.cancel(m_timer);
    m_timer = 0;
    if (!m_shown || !m_state || !m_state->status().is(TranscribeStatus::Kind::failed) ||
        m_state->canRetryCompose())
        return;
    QPointer<HeadlessTranscribePanel> self(this);
    m_timer = m_scheduler.postAfter(seconds(kAutoDismissSeconds), [self] {
        if (!self)
            return;
        self->m_timer = 0;
        if (auto f = self->m_onAutoDismiss)
            f();
    });
}

TranscribePanelFactory HeadlessTranscribePanel::factory(Scheduler& scheduler) {
    return [&scheduler](TranscribeState& state, std::optional<ApplicationIdentity>,
                        std::function<void()> onAutoDismiss) -> std::unique_ptr<TranscribePanel> {
        return std::make_unique<HeadlessTranscribePanel>(state, scheduler,
                                                         std::move(onAutoDismiss));
    };
}

} // namespace penwick
