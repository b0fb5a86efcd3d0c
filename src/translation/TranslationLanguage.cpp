#include "translation/TranslationLanguage.h"

namespace penwick {

using namespace Qt::StringLiterals;

const QList<TranslationLanguage>& TranslationLanguage::all() {
    static const QList<TranslationLanguage> languages = {
        {u"ar"_s, u"Arabic"_s, u"\U0001F1F8\U0001F1E6"_s},
        {u"bn"_s, u"Bengali"_s, u"\U0001F1E7\U0001F1E9"_s},
        {u"bg"_s, u"Bulgarian"_s, u"\U0001F1E7\U0001F1EC"_s},
        {u"zh-Hans"_s, u"Chinese (Simplified)"_s, u"\U0001F1E8\U0001F1F3"_s},
        {u"zh-Hant"_s, u"Chinese (Traditional)"_s, u"\U0001F1F9\U0001F1FC"_s},
        {u"hr"_s, u"Croatian"_s, u"\U0001F1ED\U0001F1F7"_s},
        {u"cs"_s, u"Czech"_s, u"\U0001F1E8\U0001F1FF"_s},
        {u"da"_s, u"Danish"_s, u"\U0001F1E9\U0001F1F0"_s},
        {u"nl"_s, u"Dutch"_s, u"\U0001F1F3\U0001F1F1"_s},
        {u"en-GB"_s, u"English (UK)"_s, u"\U0001F1EC\U0001F1E7"_s},
        {u"en-US"_s, u"English (US)"_s, u"\U0001F1FA\U0001F1F8"_s},
        {u"et"_s, u"Estonian"_s, u"\U0001F1EA\U0001F1EA"_s},
        {u"fi"_s, u"Finnish"_s, u"\U0001F1EB\U0001F1EE"_s},
        {u"fr"_s, u"French"_s, u"\U0001F1EB\U0001F1F7"_s},
        {u"de"_s, u"German"_s, u"\U0001F1E9\U0001F1EA"_s},
        {u"el"_s, u"Greek"_s, u"\U0001F1EC\U0001F1F7"_s},
        {u"he"_s, u"Hebrew"_s, u"\U0001F1EE\U0001F1F1"_s},
        {u"hi"_s, u"Hindi"_s, u"\U0001F1EE\U0001F1F3"_s},
        {u"hu"_s, u"Hungarian"_s, u"\U0001F1ED\U0001F1FA"_s},
        {u"id"_s, u"Indonesian"_s, u"\U0001F1EE\U0001F1E9"_s},
        {u"it"_s, u"Italian"_s, u"\U0001F1EE\U0001F1F9"_s},
        {u"ja"_s, u"Japanese"_s, u"\U0001F1EF\U0001F1F5"_s},
        {u"ko"_s, u"Korean"_s, u"\U0001F1F0\U0001F1F7"_s},
        {u"lv"_s, u"Latvian"_s, u"\U0001F1F1\U0001F1FB"_s},
        {u"lt"_s, u"Lithuanian"_s, u"\U0001F1F1\U0001F1F9"_s},
        {u"ms"_s, u"Malay"_s, u"\U0001F1F2\U0001F1FE"_s},
        {u"no"_s, u"Norwegian"_s, u"\U0001F1F3\U0001F1F4"_s},
        {u"fa"_s, u"Persian"_s, u"\U0001F1EE\U0001F1F7"_s},
        {u"pl"_s, u"Polish"_s, u"\U0001F1F5\U0001F1F1"_s},
        {u"pt-BR"_s, u"Portuguese (Brazil)"_s, u"\U0001F1E7\U0001F1F7"_s},
        {u"pt-PT"_s, u"Portuguese (Portugal)"_s, u"\U0001F1F5\U0001F1F9"_s},
        {u"ro"_s, u"Romanian"_s, u"\U0001F1F7\U0001F1F4"_s},
        {u"ru"_s, u"Russian"_s, u"\U0001F3F3\uFE0F"_s},
        {u"sr"_s, u"Serbian"_s, u"\U0001F1F7\U0001F1F8"_s},
        {u"sk"_s, u"Slovak"_s, u"\U0001F1F8\U0001F1F0"_s},
        {u"sl"_s, u"Slovenian"_s, u"\U0001F1F8\U0001F1EE"_s},
        {u"es-419"_s, u"Spanish (Latin America)"_s, u"\U0001F1F2\U0001F1FD"_s},
        {u"es-ES"_s, u"Spanish (Spain)"_s, u"\U0001F1EA\U0001F1F8"_s},
        {u"sv"_s, u"Swedish"_s, u"\U0001F1F8\U0001F1EA"_s},
        {u"th"_s, u"Thai"_s, u"\U0001F1F9\U0001F1ED"_s},
        {u"tr"_s, u"Turkish"_s, u"\U0001F1F9\U0001F1F7"_s},
        {u"uk"_s, u"Ukrainian"_s, u"\U0001F1FA\U0001F1E6"_s},
        {u"vi"_s, u"Vietnamese"_s, u"\U0001F1FB\U0001F1F3"_s},
    };
    return languages;
}

} // namespace penwick
