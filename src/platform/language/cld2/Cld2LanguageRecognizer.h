#pragma once

#include "platform/language/LanguageRecognizer.h"

#include <QObject>

namespace penwick {

// Language identification with CLD2, the language module's root object. Its codes map to the
// application's: "iw" to "he", "zh" to "zh-Hans", "zh-Hant" stays, and its unknown language
// ("un", "xx") to none.
class Cld2LanguageRecognizer final : public QObject, public LanguageRecognizer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PenwickLanguageRecognizer_iid)
    Q_INTERFACES(penwick::LanguageRecognizer)
public:
    using QObject::QObject;

    std::optional<QString> dominantLanguage(const QString& text) const override;

    // The application's code for a CLD2 code; none for an unknown language.
    static std::optional<QString> mapCode(const QString& cld2Code);
};

} // namespace penwick
