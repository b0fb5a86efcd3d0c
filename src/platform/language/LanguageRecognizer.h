#pragma once

#include <QString>

#include <optional>

namespace penwick {

// Names the dominant language of a text, the seam in front of the platform's language
// identification. Codes are the application's language ids ("en", "fr", "he", "zh-Hans",
// "zh-Hant"). Thread-safe.
class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer() = default;

    // None when the text is empty or its language cannot be told.
    virtual std::optional<QString> dominantLanguage(const QString& text) const = 0;
};

} // namespace penwick
