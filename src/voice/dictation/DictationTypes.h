#pragma once

#include "settings/Preferences.h"

#include <QString>

#include <optional>

namespace penwick {

class UserDefaults;

// How a recording was ended; the raw value is what analytics reports as "stop_method".
enum class PWDictationStopMethod { activationKey, stopButton, maxDuration };
// How the dictation panel was dismissed; the raw value is "dismiss_method".
enum class PWDictationDismissMethod { escape, closeButton, consentDeclined };
// The dictation mode of the panel's mode switcher, stored under "transcriptionPanelMode".
enum class PWTranscriptionMode { defaultMode, styled, reply };

QString rawValue(PWDictationStopMethod method);
QString rawValue(PWDictationDismissMethod method);
// Nothing for any string other than the three raw values.
std::optional<PWDictationStopMethod> stopMethodFromRawValue(const QString& raw);
std::optional<PWDictationDismissMethod> dismissMethodFromRawValue(const QString& raw);

// "default", "styled", "reply": the stored form.
QString rawValue(PWTranscriptionMode mode);
// "as_spoken", "styled", "reply": the name in logs and analytics.
QString analyticsName(PWTranscriptionMode mode);
// The stored mode when it is still available (styled and reply each have their switch, on when
// unset), else the default mode.
PWTranscriptionMode restoreTranscriptionMode(const UserDefaults& defaults);

inline const QString kTranscriptionPanelModeKey = QStringLiteral("transcriptionPanelMode");
inline const QString kHasUsedVoiceDictationKey = QStringLiteral("pwHasUsedVoiceDictation");

} // namespace penwick
