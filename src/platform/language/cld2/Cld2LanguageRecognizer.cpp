#include "platform/language/cld2/Cld2LanguageRecognizer.h"

#include <cld2/public/compact_lang_det.h>

#include <climits>

namespace penwick {

std::optional<QString> Cld2LanguageRecognizer::mapCode(const QString& cld2Code) {
    if (cld2Code.isEmpty() || cld2Code == u"un" || cld2Code == u"xx" || cld2Code == u"xxx") {
        return std::nullopt;
    }
    if (cld2Code == u"iw") {
        return QStringLiteral("he");
    }
    if (cld2Code == u"zh") {
        return QStringLiteral("zh-Hans");
    }
    return cld2Code;
}

std::optional<QString> Cld2LanguageRecognizer::dominantLanguage(const QString& text) const {
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > INT_MAX) {
        utf8.truncate(INT_MAX);
    }
    CLD2::Language top3[3];
    int percent3[3] = {0, 0, 0};
    int textBytes = 0;
    bool reliable = false;
    const CLD2::Language language =
        CLD2::DetectLanguageSummary(utf8.constData(), static_cast<int>(utf8.size()), true, top3,
                                    percent3, &textBytes, &reliable);
    if (language == CLD2::UNKNOWN_LANGUAGE) {
        return std::nullopt;
    }
    return mapCode(QString::fromLatin1(CLD2::LanguageCode(language)));
}

} // namespace penwick
