#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "ai/AITranslation.h"
#include "crossapp/PasteService.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/FixGrammarState.h"
#include "helper/ResultCopyCoordinator.h"
#include "platform/ai/EventLoopSpin.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "settings/RecordingAnalytics.h"
#include "support/LogCapture.h"
#include "translation/TranslationAssembly.h"
#include "translation/TranslationPreferences.h"
#include "translation/TranslationTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using Kind = TranslationStatus::Kind;

namespace {

// The AI translation of a rich text through the AI service and the hosted gateway on loopback,
// with the header and link localisation on.
class TranslateWithAITest : public ::testing::Test {
protected:
    TranslateWithAITest() {
        ai.acceptConsent();
        recognizer->setFallback(QStringLiteral("de"));
        defaults.setValue(TranslationPreferenceKeys::headerEnabled.toString(), true);
        defaults.setValue(QStringLiteral("urlLocalizationEnabled"), true);
        URLLocalizationRule::saveAll({{QUuid::createUuid(),
                                       true,
                                       "help",
                                       "help.example.com",
                                       {{"es", "es-es"}, {"en", "en-us"}}}},
                                     defaults);
        QObject::connect(translation.get(), &TranslationService::statusChanged, translation.get(),
                         [this] {
                             seen.append(translation->status().kind);
                             if (translation->status().kind == Kind::completed) {
                                 resultBeforeCompleted = translation->lastResult().has_value();
                             }
                         });
        // The gateway "translates" word by word, keeping every marker where it was.
        backend.gateway.answer = [this](const QString& templateID, const QJsonObject& inputs) {
            sentTemplate = templateID;
            sent = inputs;
            QString text = inputs.value("input_text").toString();
            text.replace("Translated from:", "Traducido de:")
                .replace("Hallo", "Hola")
                .replace("Welt", "mundo")
                .replace("Hilfe", "Ayuda");
            return FakeTemplateGateway::generated(text);
        };
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    std::shared_ptr<FakeLanguageRecognizer> recognizer = std::make_shared<FakeLanguageRecognizer>();
    TranslationAssembly assembly{
        {defaults, scheduler, std::make_shared<FakeTranslationEngine>(), recognizer}};
    std::unique_ptr<TranslationService> translation = assembly.makeService();
    LoopbackBackend backend{LoopbackBackend::Kind::hostedTemplates};
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{{config, backend.makeModel(scheduler), defaults, scheduler, scheduler, {}}};
    QList<Kind> seen;
    bool resultBeforeCompleted = false;
    QString sentTemplate;
    QJsonObject sent;
};

TEST_F(TranslateWithAITest, BoldALinkAndAnImageComeBackTranslatedWithTheirFormatting) {
    const AttributedText source = rich({{"Hallo ", plain()},
                                        {"Welt", bold()},
                                        {" ", plain()},
                                        {"Hilfe", link("https://help.example.com/en-us/start")},
                                        {imageChar(), image(pngBytes())}});
    auto out = runToEnd(translateWithAI(*translation, {source, std::nullopt}, "Spanish", ai));
    ASSERT_TRUE(out->finished);
    ASSERT_FALSE(out->error);

    EXPECT_EQ(seen, (QList<Kind>{Kind::extracting, Kind::translating, Kind::reconstructing,
                                 Kind::completed}));
    EXPECT_TRUE(resultBeforeCompleted) << "the result is there when completed is announced";
    EXPECT_TRUE(sentTemplate.startsWith("translate")) << sentTemplate.toStdString();
    EXPECT_EQ(sent.value("target_language").toString(), "Spanish");
    EXPECT_TRUE(sent.value("input_text")
                    .toString()
                    .startsWith("(Translated from: {source_language})\n\nHallo "));

    ASSERT_TRUE(translation->lastResult());
    const AttributedText& result = translation->lastResult()->attributedString;
    const QString expected =
        QStringLiteral("(Traducido de: German)\n\nHola mundo Ayuda") + imageChar();
    EXPECT_EQ(result.string(), expected);
    EXPECT_EQ(translation->sourceLanguage(), "de");
    const qsizetype world = result.string().indexOf("mundo");
    EXPECT_TRUE(isBoldAt(result, world));
    EXPECT_FALSE(isBoldAt(result, world - 2));
    EXPECT_EQ(result.attribute(TextKey::Link, result.string().indexOf("Ayuda")).toUrl(),
              QUrl("https://help.example.com/es-es/start"));
    const QVariant picture = result.attribute(TextKey::Attachment, result.length() - 1);
    ASSERT_EQ(picture.userType(), qMetaTypeId<TextAttachment>());
    EXPECT_EQ(picture.value<TextAttachment>().contents, pngBytes());

    for (const QString& line : log.lines()) {
        for (const char* word : {"Hallo", "Welt", "Hilfe", "Hola", "mundo", "Ayuda"}) {
            EXPECT_FALSE(line.contains(QLatin1String(word))) << qPrintable(line);
        }
    }
    EXPECT_TRUE(log.contains("AI translation completed successfully", "translation"));
}

TEST_F(TranslateWithAITest, AGatewayErrorFailsWithItsSentenceAndKeepsTheEarlierResult) {
    auto first = runToEnd(
        translateWithAI(*translation, {rich({{"Hallo", plain()}}), std::nullopt}, "Spanish", ai));
    ASSERT_TRUE(translation->lastResult());
    const QString earlier = translation->lastResult()->plainText;

    backend.failWith(500, "backend exploded");
    scheduler.advanceSeconds(3);
    seen.clear();
    auto second = runToEnd(
        translateWithAI(*translation, {rich({{"Welt", plain()}}), std::nullopt}, "Spanish", ai));
    ASSERT_TRUE(second->finished);
    EXPECT_EQ(seen.last(), Kind::failed);
    EXPECT_FALSE(translation->status().message.isEmpty());
    EXPECT_EQ(translation->lastResult()->plainText, earlier);
}

// --- The copy companions of the main window's translate and rewrite tools.

struct CoordinatorCase {
    const char* name;
    std::function<std::unique_ptr<ResultCopyCoordinator>()> make;
    std::function<void(ResultCopyCoordinator&, const AttributedText&)> copy;
    QString notConfigured;
    QString failed;
    QString event;
};

class ResultCopyTest : public ::testing::TestWithParam<CoordinatorCase> {
protected:
    ResultCopyTest() : coordinator(GetParam().make()) {}
    void copy(const AttributedText& text) { GetParam().copy(*coordinator, text); }
    QStringList eventNames() const {
        QStringList out;
        for (const auto& event : analytics.events()) {
            out << event.first;
        }
        return out;
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    InMemoryPasteboard pasteboard;
    PlatformRichTextCodec codec;
    PasteService paste{{&pasteboard, nullptr, nullptr, pasteConverters(codec), &defaults,
                        &scheduler, nullptr, false}};
    RecordingAnalytics analytics;
    std::unique_ptr<ResultCopyCoordinator> coordinator;
};

TEST_P(ResultCopyTest, CopiesOnlyOnceItsServicesAreWired) {
    const AttributedText result = rich({{"Hola ", plain()}, {"mundo", bold()}});
    copy(result);
    EXPECT_TRUE(log.contains(GetParam().notConfigured, "ui"));
    EXPECT_FALSE(pasteboard.contents().string());

    coordinator->setPasteService(&paste);
    copy(result);
    EXPECT_EQ(pasteboard.contents().string(), "Hola mundo");
    EXPECT_TRUE(eventNames().isEmpty()) << "no analytics service yet";

    QSignalSpy wired(coordinator.get(), &ResultCopyCoordinator::analyticsServiceChanged);
    coordinator->setAnalyticsService(
        std::shared_ptr<AnalyticsService>(std::shared_ptr<void>(), &analytics.service));
    EXPECT_EQ(wired.count(), 1);
    copy(result);
    EXPECT_EQ(eventNames(), QStringList{GetParam().event});

    copy(AttributedText());
    EXPECT_TRUE(log.contains(GetParam().failed + " {error=", "ui"));
    EXPECT_EQ(eventNames(), QStringList{GetParam().event}) << "a failed copy sends nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ResultCopyTest,
    ::testing::Values(
        CoordinatorCase{"translate", [] { return std::make_unique<TranslateToolCoordinator>(); },
                        [](ResultCopyCoordinator& c, const AttributedText& text) {
                            static_cast<TranslateToolCoordinator&>(c).copyTranslation(text);
                        },
                        "PasteService not configured — cannot copy translation",
                        "Failed to copy translation", "Translation Result Copied"},
        CoordinatorCase{"rewrite", [] { return std::make_unique<RewriteToolCoordinator>(); },
                        [](ResultCopyCoordinator& c, const AttributedText& text) {
                            static_cast<RewriteToolCoordinator&>(c).copyReply(text);
                        },
                        "PasteService not configured — cannot copy reply", "Failed to copy reply",
                        "Rewrite Result Copied"}),
    [](const ::testing::TestParamInfo<CoordinatorCase>& info) {
        return std::string(info.param.name);
    });

TEST(FixGrammarStateTest, StartsProcessingAndAnnouncesOnlyRealChanges) {
    FixGrammarState state;
    EXPECT_EQ(state.status(), FixGrammarStatus::processing());
    QSignalSpy changes(&state, &FixGrammarState::statusChanged);
    state.setProcessing();
    state.setFailed(QStringLiteral("AI service not available"));
    state.setFailed(QStringLiteral("AI service not available"));
    state.setProcessing();
    state.setCompleted(QStringLiteral("Fixed."));
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(state.status(), FixGrammarStatus::completed("Fixed."));
}

} // namespace
