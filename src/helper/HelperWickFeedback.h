#pragma once

namespace penwick {

// Declared with the preferences, whose header cannot share a unit with the stored model's.
enum class SoundFeedbackTool;

// The feedback kinds of the helper panel's paste-backs.
SoundFeedbackTool helperWickFeedbackKind();
SoundFeedbackTool grammarFixFeedbackKind();
SoundFeedbackTool translateFeedbackKind();

} // namespace penwick
