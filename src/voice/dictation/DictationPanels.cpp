#include "voice/dictation/DictationPanels.h"

namespace penwick {

void HeadlessTranscribePanel::showCentered(double) {
    m_shown = true;
}

void HeadlessTranscribePanel::orderOut() {
    m_shown = false;
}

TranscribePanelFactory HeadlessTranscribePanel::factory() {
    return [](TranscribeState&, std::optional<ApplicationIdentity>) {
        return std::make_unique<HeadlessTranscribePanel>();
    };
}

} // namespace penwick
