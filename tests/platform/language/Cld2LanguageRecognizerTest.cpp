#include "platform/language/cld2/Cld2LanguageRecognizer.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

TEST(Cld2LanguageRecognizer, NamesTheDominantLanguageInTheApplicationsCodes) {
    const Cld2LanguageRecognizer recognizer;
    const auto detect = [&](const char* text) {
        return recognizer.dominantLanguage(QString::fromUtf8(text)).value_or(QStringLiteral("-"));
    };
    EXPECT_EQ(detect("Le chat est sur la table et il dort tranquillement pendant que nous "
                     "mangeons le petit déjeuner."),
              QStringLiteral("fr"));
    EXPECT_EQ(detect("Der Hund schläft im Garten, während die Kinder in der Schule sind und "
                     "lernen."),
              QStringLiteral("de"));
    EXPECT_EQ(detect("שלום לכולם, היום אנחנו הולכים לים ואחר כך נאכל ארוחת ערב עם המשפחה."),
              QStringLiteral("he"));
    EXPECT_EQ(detect("今天天气很好，我们一起去公园散步吧，然后去吃晚饭。"),
              QStringLiteral("zh-Hans"));
    EXPECT_EQ(detect(""), QStringLiteral("-"));
    EXPECT_EQ(detect("   "), QStringLiteral("-"));
}

TEST(Cld2LanguageRecognizer, CodesMapToTheApplicationsOwn) {
    EXPECT_EQ(Cld2LanguageRecognizer::mapCode("iw"), QStringLiteral("he"));
    EXPECT_EQ(Cld2LanguageRecognizer::mapCode("zh"), QStringLiteral("zh-Hans"));
    EXPECT_EQ(Cld2LanguageRecognizer::mapCode("zh-Hant"), QStringLiteral("zh-Hant"));
    EXPECT_EQ(Cld2LanguageRecognizer::mapCode("un"), std::nullopt);
    EXPECT_EQ(Cld2LanguageRecognizer::mapCode("pt"), QStringLiteral("pt"));
}

} // namespace
} // namespace penwick
