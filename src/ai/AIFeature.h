#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace penwick {

// One kind of AI work. Each feature stands for a prompt template that the AI backend runs; the
// raw value (the case name) is the feature's identity, the `feature` value of log lines and the
// suffix of its remote-configuration key.
enum class AIFeature {
    summarize,
    rewrite,
    grammarFix,
    toneChange,
    expand,
    simplify,
    continueWriting,
    custom,
    translate,
    replyScenario,
    transcribe,
    transcribeWithStyle,
    adjustWithVoice,
    applyStyle,
    nameStyle,
    replyModeCompose,
    replyModeTranscribe,
    styledCompose,
    draftReply,
};

namespace AIFeatures {

// The 19 features in declaration order; code that walks every feature walks them in this order.
const QList<AIFeature>& all();

// The case name, camel case kept ("grammarFix").
QString rawValue(AIFeature feature);

// The feature whose raw value is exactly `text` (case-sensitive); none for anything else.
std::optional<AIFeature> fromRawValue(QStringView text);

// The prompt-template identifier used until remote configuration gives another: the raw value
// followed by "-v1-0-0", except for the nine features with an identifier of their own
// ("grammar-fix-v1-0-0" and the like).
QString defaultTemplateID(AIFeature feature);

// "ai_template_" followed by the raw value.
QString remoteConfigKey(AIFeature feature);

} // namespace AIFeatures

inline size_t qHash(AIFeature feature, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(feature), seed);
}

} // namespace penwick
