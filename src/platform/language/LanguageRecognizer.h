#pragma once

#include <QString>
#include <QtPlugin>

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

// The language module ("penwick-language.so") offers a recogniser as its root object.
#define PenwickLanguageRecognizer_iid "app.penwick.LanguageRecognizer/1"
Q_DECLARE_INTERFACE(penwick::LanguageRecognizer, PenwickLanguageRecognizer_iid)
