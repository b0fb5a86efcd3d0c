#include "helper/HelperWickFeedback.h"

#include "settings/Preferences.h"

namespace penwick {

SoundFeedbackTool helperWickFeedbackKind() {
    return SoundFeedbackTool::helperWick;
}

SoundFeedbackTool grammarFixFeedbackKind() {
    return SoundFeedbackTool::grammarFixTool;
}

SoundFeedbackTool translateFeedbackKind() {
    return SoundFeedbackTool::translateTool;
}

} // namespace penwick
