#include "ai/TemplateEmbeddingScript.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

using S = TemplateEmbeddingScript;

TEST(EmbeddingScript, LanguageCodesMapByTheirPrimarySubtag) {
    const struct {
        const char* code;
        std::optional<S> script;
    } cases[] = {
        {"en", S::latin},
        {"EN-us", S::latin},
        {"pt-BR", S::latin},
        {"nb", S::latin},
        {"--en", S::latin},
        {"sr-Latn", S::cyrillic},
        {"uk", S::cyrillic},
        {"fa", S::arabic},
        {"ne", S::devanagari},
        {"el", S::greek},
        {"yi", S::hebrew},
        {"ja", S::japanese},
        {"ko", S::korean},
        {"th", S::thai},
        {"zh", S::simplifiedChinese},
        {"zh-Hans", S::simplifiedChinese},
        {"zh-CN", S::simplifiedChinese},
        {"zh-Hant", S::traditionalChinese},
        {"zh-TW", S::traditionalChinese},
        {"ZH-hk", S::traditionalChinese},
        {"zh-Hant-HK", S::traditionalChinese},
        {"zh_TW", std::nullopt},
        {"tlh", std::nullopt},
        {"xx", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TemplateEmbeddingScripts::forLanguage(QString::fromUtf8(c.code)), c.script)
            << c.code;
    }
    EXPECT_EQ(TemplateEmbeddingScripts::forLanguageOrLatin(u"xx"), S::latin);
}

TEST(EmbeddingScript, StoredCodesReadBackOnlyWhenExact) {
    for (S script : TemplateEmbeddingScripts::all()) {
        EXPECT_EQ(
            TemplateEmbeddingScripts::fromRawValue(TemplateEmbeddingScripts::rawValue(script)),
            script);
    }
    EXPECT_EQ(TemplateEmbeddingScripts::rawValue(S::simplifiedChinese),
              QStringLiteral("simplifiedChinese"));
    EXPECT_EQ(TemplateEmbeddingScripts::fromRawValue(u"Latin"), std::nullopt);
    EXPECT_EQ(TemplateEmbeddingScripts::fromRawValue(u""), std::nullopt);
    EXPECT_EQ(TemplateEmbeddingScripts::all().size(), 11u);
    EXPECT_EQ(TemplateEmbeddingScripts::all().back(), S::thai);
}

} // namespace
} // namespace penwick
