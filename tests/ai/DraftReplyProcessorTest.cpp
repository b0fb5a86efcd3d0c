#include "ai/DraftReplyProcessor.h"
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "ai/ReplyComposerTestSupport.h"
#include "ai/RetrievalAssembly.h"
#include "ai/RetrievalTestSupport.h"
#include "ai/TemplateEmbeddingIndexer.h"
#include "ai/TemplateEmbeddingService.h"
#include "foundation/UserDefaults.h"
#include "settings/RecordingAnalytics.h"
#include "support/TaskTestUtil.h"
#include "translation/TranslationTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace penwick {
namespace {

using Mode = DraftReplyLanguageMode;

QVariant property(const test::RecordingAnalytics::Event& event, const char* key) {
    return event.second.value_or(QVariantMap()).value(QString::fromLatin1(key));
}

// The whole road on the device: the fixture library indexed by the hashed embedder, retrieval
// with the callers' top five and floor, the composer on the AI service, and a scripted backend.
class DraftReplyPipelineTest : public test::RetrievalStoreTest {
public:
    DraftReplyPipelineTest() {
        QFile file(QStringLiteral(PENWICK_RETRIEVAL_FIXTURES "/template-library.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject library = QJsonDocument::fromJson(file.readAll()).object();
        query = library[QStringLiteral("query")].toString();
        for (const QJsonValue& value : library[QStringLiteral("templates")].toArray()) {
            const QJsonObject entry = value.toObject();
            addTemplate(entry[QStringLiteral("title")].toString(),
                        entry[QStringLiteral("body")].toString(), std::nullopt,
                        QStringLiteral("en"));
        }
        recognizer->setFallback(QStringLiteral("en"));
        recognizer->addRule(QStringLiteral("Hola"), QStringLiteral("es"));
        TemplateEmbeddingIndexer indexer(m_clock, m_clock);
        indexer.setModelContext(&context());
        indexer.setEmbeddingService(embeddings);
        indexer.start();
        m_clock.runPending();
        EXPECT_TRUE(indexer.isSleeping());
        indexer.stop();
        m_clock.runPending();
        ai.acceptConsent();
    }

    void draft(const QString& text, Mode mode, const QString& second = {}) {
        m_clock.advanceSeconds(5); // outside the AI service's rate window
        auto processor = retrieval.makeDraftReplyProcessor(context(), std::nullopt, ai.generator(),
                                                           &analytics.service);
        auto out = test::start(processor->run(text, mode, second, &state));
        m_clock.runPending();
        EXPECT_TRUE(out->finished && !out->error);
    }

    QStringList drafts() const {
        QStringList out;
        for (const DraftReplyDraft& d : state.drafts()) {
            out << d.languageCode + QStringLiteral(" ") + d.languageName + QStringLiteral(": ") +
                       d.raw.string();
        }
        return out;
    }

    QString query;
    std::shared_ptr<FakeLanguageRecognizer> recognizer = std::make_shared<FakeLanguageRecognizer>();
    UserDefaults defaults;
    RetrievalAssembly retrieval{{m_clock, m_clock, defaults, recognizer}};
    std::shared_ptr<TemplateEmbeddingService> embeddings = retrieval.templateEmbeddingService;
    std::shared_ptr<test::ScriptedTemplateModel> backend =
        std::make_shared<test::ScriptedTemplateModel>();
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), m_clock};
    AIService ai{{config, backend, defaults, m_clock, m_clock, {}}};
    test::RecordingAnalytics analytics;
    DraftReplyState state;
};

TEST_F(DraftReplyPipelineTest, DraftsInOneAndInTwoLanguagesFromRetrievedTemplates) {
    backend->answer = [](const TemplateRequest& request) {
        const bool two = !request.variables.value(QStringLiteral("also_in_language")).isEmpty();
        return TemplateResponse{
            two ? QStringLiteral("Hi [[Name]], your refund is on its way.\n===REPLY-2===\n"
                                 "Hola [[ Name ]], tu reembolso [[Order]] está en camino.")
                : QStringLiteral("Hi [[Name]], your refund is on its way."),
            10, 10};
    };

    draft(query, Mode::customerOnly);
    EXPECT_EQ(state.status(), DraftReplyStatus::ready());
    EXPECT_EQ(drafts(), QStringList{"en English: Hi [[Name]], your refund is on its way."});
    EXPECT_EQ(state.placeholders(), QStringList{"Name"});
    EXPECT_FALSE(state.secondLanguageFailed());
    const TemplateRequest sent = backend->requests.last();
    EXPECT_EQ(sent.variables.value("language"), "ENGLISH");
    EXPECT_EQ(sent.variables.value("also_in_language"), "");
    const QStringList templates = sent.variables.value("templates").split("\n---\n");
    EXPECT_EQ(templates.size(), 5) << "the five best templates of the library";
    for (const QString& body : templates) {
        EXPECT_TRUE(body.contains("refund", Qt::CaseInsensitive)) << body.toStdString();
    }

    state.setPlaceholderValue(QStringLiteral("Name"), QStringLiteral("Ana"));
    draft(query, Mode::customerPlusSecond, QStringLiteral(" ES-mx "));
    EXPECT_EQ(drafts(), (QStringList{"en English: Hi [[Name]], your refund is on its way.",
                                     "es Spanish: Hola [[ Name ]], tu reembolso [[Order]] está "
                                     "en camino."}));
    EXPECT_EQ(state.placeholders(), (QStringList{"Name", "Order"}));
    EXPECT_EQ(state.placeholderValues(), (QMap<QString, QString>{{"Name", "Ana"}}));
    EXPECT_EQ(backend->requests.last().variables.value("also_in_language"), "SPANISH");

    const auto& events = analytics.events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, "Draft Reply Started");
    EXPECT_EQ(property(events[0], "language"), "en");
    EXPECT_EQ(property(events[0], "feature_name"), "draftReply");
    EXPECT_EQ(events[3].first, "Draft Reply Completed");
    EXPECT_EQ(property(events[3], "candidate_count"), 5);
    EXPECT_EQ(property(events[3], "template_matched"), true);
    EXPECT_EQ(property(events[3], "placeholder_count"), 2);
    EXPECT_EQ(property(events[3], "mode"), "customer_plus_second");
    EXPECT_TRUE(m_log.contains("DraftReply pipeline completed {candidates=5, drafts=2, "
                               "placeholders=2}"));
    for (const QString& line : m_log.lines()) {
        EXPECT_FALSE(line.contains("refund"))
            << "no customer text in the log: " << line.toStdString();
    }
}

TEST_F(DraftReplyPipelineTest, ModeTags) {
    const struct Case {
        const char* name;
        QString text;
        Mode mode;
        QString second;
        QString answer;
        QString tag;
        int drafts;
        bool secondFailed;
    } cases[] = {
        {"customer only", query, Mode::customerOnly, "es", "A\n===REPLY-2===\nB", "customer_only",
         1, false},
        {"second is the customer's", query, Mode::customerPlusSecond, "EN-gb", "A",
         "customer_only_collapsed", 1, false},
        {"second is blank", query, Mode::customerPlusSecond, " ", "A", "customer_only_collapsed", 1,
         false},
        {"one version came back", query, Mode::customerPlusSecond, "fr", "A",
         "customer_plus_second_partial", 1, true},
        {"nothing similar", "Hola, ¿tienen la chaqueta en azul?", Mode::customerPlusSecond, "en",
         "A\n===REPLY-2===\nB", "customer_plus_second", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analytics.clear();
        backend->answer = [&](const TemplateRequest&) { return TemplateResponse{c.answer, 1, 1}; };
        draft(c.text, c.mode, c.second);
        EXPECT_EQ(state.status(), DraftReplyStatus::ready());
        EXPECT_EQ(int(state.drafts().size()), c.drafts);
        EXPECT_EQ(state.secondLanguageFailed(), c.secondFailed);
        ASSERT_EQ(analytics.events().size(), 2u);
        EXPECT_EQ(property(analytics.events()[1], "mode"), c.tag);
    }
    EXPECT_EQ(property(analytics.events()[1], "template_matched"), false);
    EXPECT_EQ(property(analytics.events()[1], "language"), "es");
    EXPECT_TRUE(m_log.contains("DraftReply dual mode collapsed — second language matches "
                               "customer language {lang=en}"));
    EXPECT_EQ(m_log.count("model returned only one version when a second language was requested"),
              1);
}

// Failures and cancellations, with a retrieval and a backend the test drives by hand.
class DraftReplyProcessorTest : public ::testing::Test {
public:
    DraftReplyProcessor processor(std::function<Task<ReplyCandidates>(QString)> retrieve) {
        return DraftReplyProcessor({std::move(retrieve), composer,
                                    [](const QString&) { return std::nullopt; }, clock,
                                    &analytics.service});
    }
    static Task<ReplyCandidates> none(QString) { co_return ReplyCandidates::empty(); }

    test::LogCapture log;
    VirtualScheduler clock;
    test::RecordingGenerator model;
    std::shared_ptr<ReplyModeComposer> composer =
        std::make_shared<ReplyModeComposer>(model.generator(), clock);
    test::RecordingAnalytics analytics;
    DraftReplyState state;
};

TEST_F(DraftReplyProcessorTest, FailuresEndInTheStateAnalyticsAndTheLog) {
    auto p = processor(none);
    test::start(p.run(QStringLiteral(" \n\t"), Mode::customerOnly, {}, &state));
    EXPECT_EQ(state.status(), DraftReplyStatus::failed(DraftReplyProcessor::kEmptyMessage, false));
    ASSERT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(analytics.events()[0].first, "Draft Reply Failed");
    EXPECT_EQ(property(analytics.events()[0], "stage"), "input");
    EXPECT_EQ(property(analytics.events()[0], "error_type"), "empty_message");
    EXPECT_TRUE(log.lines(QStringLiteral("ai")).isEmpty()) << log.lines().join("\n").toStdString();

    const struct Case {
        const char* name;
        std::function<Task<ReplyCandidates>(QString)> retrieve;
        std::exception_ptr backendError;
        QString stage;
        QString errorType;
        QString message;
    } cases[] = {
        {"retrieval fails",
         [](QString) -> Task<ReplyCandidates> {
             throw Error(QStringLiteral("store"), 3, QStringLiteral("The library is locked."));
             co_return {};
         },
         nullptr, "retrieval", "Error", DraftReplyProcessor::kGenericFailure},
        {"the backend times out", none, std::make_exception_ptr(AIError::timedOut()), "composition",
         "timedOut", AIError::timedOut().userMessage()},
        {"the backend fails", none,
         std::make_exception_ptr(AIError::generationFailed(QStringLiteral("boom"))), "composition",
         "generationFailed(\"boom\")",
         AIError::generationFailed(QStringLiteral("boom")).userMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analytics.clear();
        model.error = c.backendError;
        auto failing = processor(c.retrieve);
        auto out = test::start(failing.run(QStringLiteral("Help"), Mode::customerOnly, {}, &state));
        clock.runPending();
        EXPECT_TRUE(out->finished && !out->error);
        EXPECT_EQ(state.status(), DraftReplyStatus::failed(c.message, true));
        ASSERT_EQ(analytics.events().size(), 2u);
        EXPECT_EQ(property(analytics.events()[1], "stage"), c.stage);
        EXPECT_EQ(property(analytics.events()[1], "error_type"), c.errorType);
    }
    EXPECT_EQ(log.count("DraftReply pipeline failed"), 3);
}

TEST_F(DraftReplyProcessorTest, ACancelledRunLeavesTheStateAsItWas) {
    CancellationSource cancel;
    auto slow = processor([this](QString) -> Task<ReplyCandidates> {
        co_await clock.sleep(seconds(1));
        co_return ReplyCandidates::empty();
    });
    auto out = test::start(
        slow.run(QStringLiteral("Help"), Mode::customerOnly, {}, &state, cancel.token()));
    EXPECT_EQ(state.status(), DraftReplyStatus::retrieving());
    cancel.cancel();
    clock.advanceSeconds(1);
    EXPECT_TRUE(out->finished);
    EXPECT_EQ(state.status(), DraftReplyStatus::retrieving());
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_TRUE(log.contains("DraftReply pipeline cancelled mid-flow"));

    model.error = std::make_exception_ptr(AIError::cancelled());
    auto superseded = processor(none);
    test::start(superseded.run(QStringLiteral("Help"), Mode::customerOnly, {}, &state));
    clock.runPending();
    EXPECT_EQ(state.status(), DraftReplyStatus::composing());
    EXPECT_TRUE(log.contains("DraftReply pipeline cancelled via AIError"));
    EXPECT_EQ(analytics.events().size(), 2u) << "two starts, no failure";
}

TEST(DraftReplyPlaceholders, ExtractAndFill) {
    const QString longName(81, QLatin1Char('n'));
    const QList<AttributedText> drafts{
        AttributedText(QStringLiteral("Hi [[ Name ]], [[Order #]] [[]] [[ ]] [[a[b]] [[") +
                       longName + QStringLiteral("]] [[") + longName.left(80) +
                       QStringLiteral("]]")),
        AttributedText(QStringLiteral("Hola [[Name]] [[Company]]")),
    };
    EXPECT_EQ(DraftReplyProcessor::extractPlaceholders(drafts),
              (QStringList{"Name", "Order #", longName.left(80), "Company"}));

    const AttributedText draft =
        test::rich({{QStringLiteral("Dear "), test::plain()},
                    {QStringLiteral("[[Name]]"), test::bold()},
                    {QStringLiteral(", order [[ Order ]] and [[Date]]."), test::plain()}});
    const AttributedText filled = DraftReplyProcessor::fillPlaceholders(
        draft, {{"Name", " Ana "}, {"Order", "42"}, {"Date", "  "}});
    EXPECT_EQ(filled.string(), "Dear  Ana , order 42 and [[Date]].");
    EXPECT_TRUE(test::isBoldAt(filled, 6));
    EXPECT_FALSE(test::isBoldAt(filled, 18));
    EXPECT_EQ(DraftReplyProcessor::fillPlaceholders(draft, {}), draft);
}

TEST(DraftReplyStateTest, ReadyKeepsTypedValuesOfNamesStillPresentAndEqualWritesAreSilent) {
    DraftReplyState state;
    EXPECT_EQ(state.status(), DraftReplyStatus::retrieving());
    state.setPlaceholderValue("name", "Ana");
    state.setPlaceholderValue("company", "Acme");
    QSignalSpy drafts(&state, &DraftReplyState::draftsChanged);
    QSignalSpy status(&state, &DraftReplyState::statusChanged);
    state.setReady({{"en", "English", AttributedText("Hi [[name]]")}}, {"name"}, false);
    EXPECT_EQ(state.placeholderValues(), (QMap<QString, QString>{{"name", "Ana"}}));
    state.reset();
    EXPECT_EQ(state.drafts().size(), 1) << "reset keeps the drafts";
    state.setReady(state.drafts(), {}, false);
    EXPECT_TRUE(state.placeholderValues().isEmpty());
    EXPECT_EQ(drafts.count(), 2) << "every write of the drafts notifies";
    status.clear();
    state.setStatus(DraftReplyStatus::failed("x", true));
    state.setStatus(DraftReplyStatus::failed("x", true));
    EXPECT_EQ(status.count(), 1);
    state.setStatus(DraftReplyStatus::failed("x", false));
    EXPECT_EQ(status.count(), 2);
}

} // namespace
} // namespace penwick
