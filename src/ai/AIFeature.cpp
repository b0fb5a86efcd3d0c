#include "ai/AIFeature.h"

#include <array>

namespace penwick {

namespace {

struct FeatureEntry {
    AIFeature feature;
    const char16_t* rawValue;
    // Empty when the identifier is the raw value followed by "-v1-0-0".
    const char16_t* ownTemplateID;
};

constexpr std::array kFeatures = {
    FeatureEntry{AIFeature::summarize, u"summarize", u""},
    FeatureEntry{AIFeature::rewrite, u"rewrite", u""},
    FeatureEntry{AIFeature::grammarFix, u"grammarFix", u"grammar-fix-v1-0-0"},
    FeatureEntry{AIFeature::toneChange, u"toneChange", u""},
    FeatureEntry{AIFeature::expand, u"expand", u""},
    FeatureEntry{AIFeature::simplify, u"simplify", u""},
    FeatureEntry{AIFeature::continueWriting, u"continueWriting", u""},
    FeatureEntry{AIFeature::custom, u"custom", u""},
    FeatureEntry{AIFeature::translate, u"translate", u""},
    FeatureEntry{AIFeature::replyScenario, u"replyScenario", u""},
    FeatureEntry{AIFeature::transcribe, u"transcribe", u""},
    FeatureEntry{AIFeature::transcribeWithStyle, u"transcribeWithStyle",
                 u"transcribe-with-style-v1-0-0"},
    FeatureEntry{AIFeature::adjustWithVoice, u"adjustWithVoice", u"adjust-with-voice-v1-0-0"},
    FeatureEntry{AIFeature::applyStyle, u"applyStyle", u"apply-style-v1-0-0"},
    FeatureEntry{AIFeature::nameStyle, u"nameStyle", u"name-style-v1-0-0"},
    FeatureEntry{AIFeature::replyModeCompose, u"replyModeCompose", u"reply-mode-compose-v1-0-0"},
    FeatureEntry{AIFeature::replyModeTranscribe, u"replyModeTranscribe",
                 u"reply-mode-transcribe-v1-0-0"},
    FeatureEntry{AIFeature::styledCompose, u"styledCompose", u"styled-compose-v1-0-0"},
    FeatureEntry{AIFeature::draftReply, u"draftReply", u"draft-reply-v1-0-0"},
};

const FeatureEntry& entry(AIFeature feature) {
    return kFeatures[static_cast<std::size_t>(feature)];
}

} // namespace

namespace AIFeatures {

const QList<AIFeature>& all() {
    static const QList<AIFeature> features = [] {
        QList<AIFeature> out;
        for (const FeatureEntry& e : kFeatures) {
            out.append(e.feature);
        }
        return out;
    }();
    return features;
}

QString rawValue(AIFeature feature) {
    return QString::fromUtf16(entry(feature).rawValue);
}

std::optional<AIFeature> fromRawValue(QStringView text) {
    for (const FeatureEntry& e : kFeatures) {
        if (text == QStringView(e.rawValue)) {
            return e.feature;
        }
    }
    return std::nullopt;
}

QString defaultTemplateID(AIFeature feature) {
    const FeatureEntry& e = entry(feature);
    if (e.ownTemplateID[0] != u'\0') {
        return QString::fromUtf16(e.ownTemplateID);
    }
    return QString::fromUtf16(e.rawValue) + QStringLiteral("-v1-0-0");
}

QString remoteConfigKey(AIFeature feature) {
    return QStringLiteral("ai_template_") + rawValue(feature);
}

} // namespace AIFeatures

} // namespace penwick
