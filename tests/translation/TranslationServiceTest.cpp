#include "translation/TranslationService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "translation/AttributedStringReconstructor.h"
#include "translation/SegmentExtractor.h"
#include "translation/TranslationAssembly.h"
#include "translation/TranslationLanguage.h"
#include "translation/TranslationPreferences.h"
#include "translation/TranslationSession.h"
#include "translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

using namespace test;
using Kind = TranslationStatus::Kind;

class TranslationServiceTest : public ::testing::Test {
protected:
    TranslationServiceTest() {
        engine->install("en", "es", {{"hello", "hola"}, {"world", "mundo"}, {"see", "mira"}});
        engine->offer("en", "ca", "apertium-eng-cat");
    }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    std::shared_ptr<FakeTranslationEngine> engine = std::make_shared<FakeTranslationEngine>();
    std::shared_ptr<FakeLanguageRecognizer> recognizer = std::make_shared<FakeLanguageRecognizer>();
    TranslationAssembly assembly{{defaults, scheduler, engine, recognizer}};
    std::unique_ptr<TranslationService> service = assembly.makeService();
    LogCapture log;

    // Runs the pipeline on `text` to `target` and records every status it passed through.
    QList<Kind> translate(const AttributedText& text, const QString& target) {
        QList<Kind> seen;
        QObject::connect(service.get(), &TranslationService::statusChanged, service.get(),
                         [&] { seen.append(service->status().kind); });
        service->setPendingSource(TranslationSource{text, std::nullopt});
        service->setSessionConfig(LanguagePair{"en", target});
        scheduler.runUntilIdle();
        QObject::disconnect(service.get(), &TranslationService::statusChanged, nullptr, nullptr);
        return seen;
    }
};

TEST_F(TranslationServiceTest, TranslatesRichTextKeepingItsFormatting) {
    const auto seen = translate(rich({{"Hello", bold()}, {" world", plain()}}), "es-ES");
    EXPECT_EQ(seen, (QList<Kind>{Kind::extracting, Kind::translating, Kind::reconstructing,
                                 Kind::completed}));
    ASSERT_TRUE(service->lastResult());
    const AttributedText& out = service->lastResult()->attributedString;
    EXPECT_EQ(out.string(), QStringLiteral("Hola mundo"));
    EXPECT_TRUE(isBoldAt(out, 0));
    EXPECT_FALSE(isBoldAt(out, 5));
    EXPECT_FALSE(service->pendingSource());
    EXPECT_EQ(engine->requests(), QStringList{"<pw1>Hello</pw1> world"});
    EXPECT_TRUE(log.contains(
        QStringLiteral("Translation completed successfully {hasAnnotations=false, hasRTF=true, "
                       "plainTextLength=10}"),
        "translation"));
}

TEST_F(TranslationServiceTest, LinksAreLocalisedByTheActiveRulesForTheTarget) {
    URLLocalizationRule rule{
        QUuid::createUuid(), true, "help", "help.example.com", {{"es", "es-es"}, {"en", "en-us"}}};
    URLLocalizationRule::saveAll({rule}, defaults);
    defaults.setValue("urlLocalizationEnabled", true);
    translate(rich({{"See ", plain()},
                    {"help", link("https://help.example.com/en-us/a")},
                    {" https://help.example.com/en-us/b", plain()}}),
              "es");
    const AttributedText& out = service->lastResult()->attributedString;
    EXPECT_EQ(out.string(), QStringLiteral("Mira help https://help.example.com/es-es/b"));
    EXPECT_EQ(out.attribute(TextKey::Link, 5).toUrl(), QUrl("https://help.example.com/es-es/a"));
}

TEST_F(TranslationServiceTest, MissingPairFailsWithThePackageToInstall) {
    translate(rich({{"Hello", plain()}}), "ca");
    EXPECT_EQ(service->status().kind, Kind::failed);
    EXPECT_TRUE(service->status().message.contains(QStringLiteral("apertium-eng-cat")))
        << service->status().message.toStdString();
    EXPECT_FALSE(service->pendingSource());
    EXPECT_TRUE(log.contains(QStringLiteral("Translation pipeline failed"), "translation"));
}

TEST_F(TranslationServiceTest, EngineFailureKeepsThePreviousResult) {
    translate(rich({{"Hello", plain()}}), "es");
    ASSERT_TRUE(service->lastResult());
    engine->failWith(TranslationEngineError(TranslationEngineError::timedOut, "Too slow."));
    translate(rich({{"world", plain()}}), "es-419");
    EXPECT_EQ(service->status(), TranslationStatus::failed("Too slow."));
    EXPECT_EQ(service->lastResult()->plainText, QStringLiteral("Hola"));
}

TEST_F(TranslationServiceTest, NothingToTranslate) {
    auto outcome =
        start(service->performTranslation(assembly.translator->makeSession({"en", "es"})));
    EXPECT_EQ(service->status(), TranslationStatus::failed("No source content to translate"));
    service->setPendingSource(TranslationSource{AttributedText(), std::nullopt});
    start(service->performTranslation(assembly.translator->makeSession({"en", "es"})));
    EXPECT_EQ(service->status(), TranslationStatus::failed("No translatable content found"));
    EXPECT_TRUE(service->pendingSource());
}

TEST_F(TranslationServiceTest, ResetClearsResultButEqualValuesNotifyNobody) {
    int statusChanges = 0;
    const auto count = [&] {
        return QObject::connect(service.get(), &TranslationService::statusChanged,
                                [&] { ++statusChanges; });
    };
    auto connection = count();
    service->reset();
    EXPECT_EQ(statusChanges, 0);
    QObject::disconnect(connection);
    translate(rich({{"Hello", plain()}}), "es");
    connection = count();
    service->reset();
    EXPECT_EQ(statusChanges, 1);
    EXPECT_FALSE(service->lastResult());
    EXPECT_FALSE(service->sessionConfig());
}

TEST_F(TranslationServiceTest, LanguagesDetectionAndNames) {
    service->loadSupportedLanguages("en");
    EXPECT_EQ(service->supportedLanguages().size(), 43);
    service->loadSupportedLanguages("fr");
    ASSERT_EQ(service->supportedLanguages().size(), 42);
    EXPECT_EQ(service->supportedLanguages().first().displayName, QStringLiteral("Arabic"));
    EXPECT_EQ(service->sourceLanguage(), QStringLiteral("fr"));

    EXPECT_EQ(service->detectSourceLanguage(""), QStringLiteral("en"));
    recognizer->addRule("bonjour", "fr");
    EXPECT_EQ(service->detectSourceLanguage("Bonjour à tous"), QStringLiteral("fr"));

    EXPECT_EQ(TranslationService::languageId("german"), QStringLiteral("de"));
    EXPECT_EQ(TranslationService::languageId("GERMAN"), QStringLiteral("de"));
    EXPECT_EQ(TranslationService::languageId("Spanish"), QStringLiteral("es"));
    EXPECT_EQ(TranslationService::languageId("Klingon"), QStringLiteral("klingon"));
    EXPECT_TRUE(log.contains(QStringLiteral("Could not resolve language ID from display name")));
    EXPECT_EQ(TranslationLanguage::all().at(32).flag, QStringLiteral("\U0001F3F3\uFE0F"));
}

TEST_F(TranslationServiceTest, HeaderGoesInFrontOfTheExtraction) {
    const ExtractionResult source =
        SegmentExtractor::extract(AttributedText(QStringLiteral("a\nb\u2028c"), plain()),
                                  std::nullopt, MarkerStyle::squareBracket);
    const ExtractionResult out = TranslationService::prependingHeader("Header", source);
    EXPECT_EQ(out.preparedText, QStringLiteral("Header\n\na\nb\nc"));
    EXPECT_EQ(out.paragraphMaps.size(), 5);
    EXPECT_EQ(out.paragraphMaps.at(0).originalText, QStringLiteral("Header"));
    EXPECT_EQ(out.softSeparators, (QList<bool>{false, false, false, true}));
    EXPECT_EQ(out.markerStyle, MarkerStyle::squareBracket);
}

} // namespace
} // namespace penwick
