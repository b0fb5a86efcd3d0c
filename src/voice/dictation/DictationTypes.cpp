#include "voice/dictation/DictationTypes.h"

#include "foundation/UserDefaults.h"

namespace penwick {

QString rawValue(PWDictationStopMethod method) {
    switch (method) {
    case PWDictationStopMethod::activationKey:
        return QStringLiteral("activation_key");
    case PWDictationStopMethod::stopButton:
        return QStringLiteral("stop_button");
    case PWDictationStopMethod::maxDuration:
        return QStringLiteral("max_duration");
    }
    return {};
}

QString rawValue(PWDictationDismissMethod method) {
    switch (method) {
    case PWDictationDismissMethod::escape:
        return QStringLiteral("escape");
    case PWDictationDismissMethod::closeButton:
        return QStringLiteral("close_button");
    case PWDictationDismissMethod::consentDeclined:
        return QStringLiteral("consent_declined");
    }
    return {};
}

std::optional<PWDictationStopMethod> stopMethodFromRawValue(const QString& raw) {
    for (auto m : {PWDictationStopMethod::activationKey, PWDictationStopMethod::stopButton,
                   PWDictationStopMethod::maxDuration}) {
        if (rawValue(m) == raw)
            return m;
    }
    return std::nullopt;
}

std::optional<PWDictationDismissMethod> dismissMethodFromRawValue(const QString& raw) {
    for (auto m : {PWDictationDismissMethod::escape, PWDictationDismissMethod::closeButton,
                   PWDictationDismissMethod::consentDeclined}) {
        if (rawValue(m) == raw)
            return m;
    }
    return std::nullopt;
}

QString rawValue(PWTranscriptionMode mode) {
    switch (mode) {
    case PWTranscriptionMode::defaultMode:
        return QStringLiteral("default");
    case PWTranscriptionMode::styled:
        return QStringLiteral("styled");
    case PWTranscriptionMode::reply:
        return QStringLiteral("reply");
    }
    return {};
}

QString analyticsName(PWTranscriptionMode mode) {
    return mode == PWTranscriptionMode::defaultMode ? QStringLiteral("as_spoken") : rawValue(mode);
}

PWTranscriptionMode restoreTranscriptionMode(const UserDefaults& defaults) {
    const QString stored = defaults.stringValue(kTranscriptionPanelModeKey).value_or(QString());
    if (stored == QLatin1String("styled") && Preferences::transcriptionStyledModeEnabled(defaults))
        return PWTranscriptionMode::styled;
    if (stored == QLatin1String("reply") && Preferences::transcriptionReplyModeEnabled(defaults))
        return PWTranscriptionMode::reply;
    return PWTranscriptionMode::defaultMode;
}

} // namespace penwick
