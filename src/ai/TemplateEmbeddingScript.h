#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace penwick {

// The writing scripts that choose an embedding model. Each script has a model of its own, so a
// vector is only ever compared with vectors of the same script. The raw value (the case name) is
// what embedding rows store and what the model identifier carries.
enum class TemplateEmbeddingScript {
    latin,
    cyrillic,
    arabic,
    devanagari,
    greek,
    hebrew,
    japanese,
    korean,
    simplifiedChinese,
    traditionalChinese,
    thai,
};

namespace TemplateEmbeddingScripts {

// Every script in declaration order.
const std::array<TemplateEmbeddingScript, 11>& all();

QString rawValue(TemplateEmbeddingScript script);

// The script whose raw value is exactly `raw` (case-sensitive); none for anything else, the empty
// text included. Readers of stored rows use latin for none.
std::optional<TemplateEmbeddingScript> fromRawValue(QStringView raw);

// The script of a language code ("en", "pt-BR", "zh-Hant"), decided by the primary subtag alone,
// except that a Chinese code is traditional when it mentions "hant", "tw" or "hk" anywhere. None
// for a language the table lacks; every caller then uses latin. Pure and thread-safe.
std::optional<TemplateEmbeddingScript> forLanguage(QStringView languageCode);

// forLanguage(), with latin in place of none.
TemplateEmbeddingScript forLanguageOrLatin(QStringView languageCode);

} // namespace TemplateEmbeddingScripts

} // namespace penwick
