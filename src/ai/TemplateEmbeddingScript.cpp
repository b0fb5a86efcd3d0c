#include "ai/TemplateEmbeddingScript.h"

#include <QStringList>

namespace penwick::TemplateEmbeddingScripts {

namespace {

struct ScriptRow {
    TemplateEmbeddingScript script;
    std::initializer_list<const char*> subtags;
};

// Searched top to bottom; Chinese is decided apart, by its markers.
const ScriptRow kLanguageTable[] = {
    {TemplateEmbeddingScript::latin,
     {"en", "de", "fr", "es", "it", "pt", "nl", "pl", "ro", "sv", "no",
      "nb", "da", "fi", "is", "hu", "cs", "sk", "sl", "hr", "tr", "vi",
      "id", "ms", "tl", "ca", "eu", "gl", "lt", "lv", "et"}},
    {TemplateEmbeddingScript::cyrillic, {"uk", "ru", "be", "bg", "sr", "mk"}},
    {TemplateEmbeddingScript::arabic, {"ar", "fa", "ur", "ps"}},
    {TemplateEmbeddingScript::devanagari, {"hi", "mr", "ne", "sa"}},
    {TemplateEmbeddingScript::greek, {"el"}},
    {TemplateEmbeddingScript::hebrew, {"he", "yi"}},
    {TemplateEmbeddingScript::japanese, {"ja"}},
    {TemplateEmbeddingScript::korean, {"ko"}},
    {TemplateEmbeddingScript::thai, {"th"}},
};

} // namespace

const std::array<TemplateEmbeddingScript, 11>& all() {
    static const std::array<TemplateEmbeddingScript, 11> scripts = {
        TemplateEmbeddingScript::latin,
        TemplateEmbeddingScript::cyrillic,
        TemplateEmbeddingScript::arabic,
        TemplateEmbeddingScript::devanagari,
        TemplateEmbeddingScript::greek,
        TemplateEmbeddingScript::hebrew,
        TemplateEmbeddingScript::japanese,
        TemplateEmbeddingScript::korean,
        TemplateEmbeddingScript::simplifiedChinese,
        TemplateEmbeddingScript::traditionalChinese,
        TemplateEmbeddingScript::thai,
    };
    return scripts;
}

QString rawValue(TemplateEmbeddingScript script) {
    switch (script) {
    case TemplateEmbeddingScript::latin:
        return QStringLiteral("latin");
    case TemplateEmbeddingScript::cyrillic:
        return QStringLiteral("cyrillic");
    case TemplateEmbeddingScript::arabic:
        return QStringLiteral("arabic");
    case TemplateEmbeddingScript::devanagari:
        return QStringLiteral("devanagari");
    case TemplateEmbeddingScript::greek:
        return QStringLiteral("greek");
    case TemplateEmbeddingScript::hebrew:
        return QStringLiteral("hebrew");
    case TemplateEmbeddingScript::japanese:
        return QStringLiteral("japanese");
    case TemplateEmbeddingScript::korean:
        return QStringLiteral("korean");
    case TemplateEmbeddingScript::simplifiedChinese:
        return QStringLiteral("simplifiedChinese");
    case TemplateEmbeddingScript::traditionalChinese:
        return QStringLiteral("traditionalChinese");
    case TemplateEmbeddingScript::thai:
        return QStringLiteral("thai");
    }
    return QStringLiteral("latin");
}

std::optional<TemplateEmbeddingScript> fromRawValue(QStringView raw) {
    for (TemplateEmbeddingScript script : all()) {
        if (raw == rawValue(script)) {
            return script;
        }
    }
    return std::nullopt;
}

std::optional<TemplateEmbeddingScript> forLanguage(QStringView languageCode) {
    const QString lowered = languageCode.toString().toLower();
    const QStringList pieces = lowered.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString primary = pieces.isEmpty() ? lowered : pieces.first();
    for (const ScriptRow& row : kLanguageTable) {
        for (const char* subtag : row.subtags) {
            if (primary == QLatin1String(subtag)) {
                return row.script;
            }
        }
    }
    if (primary == QLatin1String("zh")) {
        const bool traditional = lowered.contains(QLatin1String("hant")) ||
                                 lowered.contains(QLatin1String("tw")) ||
                                 lowered.contains(QLatin1String("hk"));
        return traditional ? TemplateEmbeddingScript::traditionalChinese
                           : TemplateEmbeddingScript::simplifiedChinese;
    }
    return std::nullopt;
}

TemplateEmbeddingScript forLanguageOrLatin(QStringView languageCode) {
    return forLanguage(languageCode).value_or(TemplateEmbeddingScript::latin);
}

} // namespace penwick::TemplateEmbeddingScripts
