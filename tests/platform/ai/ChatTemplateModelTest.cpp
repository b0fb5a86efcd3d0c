#include "platform/ai/ChatTemplateModel.h"
#include "platform/ai/BackendHttpClient.h"

#include "EventLoopSpin.h"
#include "FakeChatServer.h"
#include "foundation/VirtualScheduler.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using Kind = TemplateModelError::Kind;

namespace {

APIKeySource keyOf(std::optional<QString> key) {
    return [key]() -> Task<std::optional<QString>> { co_return key; };
}

class ChatTemplateModelTest : public ::testing::Test {
protected:
    std::shared_ptr<ChatTemplateModel> model(std::optional<QString> key = std::nullopt,
                                             QString baseURL = {}) {
        return std::make_shared<ChatTemplateModel>(
            ChatTemplateModel::Config{QUrl(baseURL.isEmpty() ? server.baseURL() : baseURL),
                                      "llama3.2", keyOf(std::move(key)), library},
            scheduler);
    }

    std::shared_ptr<TaskOutcome<TemplateResponse>> run(TemplateModel& m, QString templateID,
                                                       QMap<QString, QString> variables,
                                                       CancellationToken token = {}) {
        return runToEnd(m.generate({templateID, variables, 180}, token));
    }

    VirtualScheduler scheduler;
    FakeChatServer server;
    std::shared_ptr<PromptTemplateLibrary> library = std::make_shared<PromptTemplateLibrary>(
        QStringList{PromptTemplateLibrary::builtInDirectory()});
};

std::optional<TemplateModelError> errorOf(const TaskOutcome<TemplateResponse>& out) {
    return out.errorAs<TemplateModelError>();
}

} // namespace

// The whole road against a server that speaks the protocol: the feature's own template filled
// and sent as chat messages with streaming off, the answer and its token counts read back.
TEST_F(ChatTemplateModelTest, RunsTheFeaturesTemplateAsChatMessages) {
    server.answer = [](const QJsonObject& request) {
        EXPECT_FALSE(request.value("stream").toBool(true));
        EXPECT_EQ(request.value("model").toString(), "llama3.2");
        return FakeChatServer::completion("Hola [pw1]mundo[/pw1]", 31, 7);
    };
    auto m = model();
    const auto out =
        run(*m, "translate-v1-0-0",
            {{"input_text", "Hello [pw1]world[/pw1]"}, {"target_language", "Spanish"}});
    ASSERT_TRUE(out->value) << (out->error ? errorOf(*out)->message().toStdString() : "");
    EXPECT_EQ(out->value->text, "Hola [pw1]mundo[/pw1]");
    EXPECT_EQ(out->value->promptTokenCount, 31);
    EXPECT_EQ(out->value->candidatesTokenCount, 7);

    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_FALSE(request.headers.contains("authorization")) << "no key, no header";
    const QJsonArray messages = request.json().value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value("role").toString(), "system");
    EXPECT_EQ(FakeChatServer::userText(request.json()),
              "Translate this text into \"Spanish\":\n```\nHello [pw1]world[/pw1]\n```");
    EXPECT_EQ(m->recipient().describe(), "a model on this computer (127.0.0.1:" +
                                             QString::number(QUrl(server.baseURL()).port()) + ")");
}

TEST_F(ChatTemplateModelTest, SendsAStoredKeyAsABearerToken) {
    server.requiredKey = "sk-local";
    auto m = model(QStringLiteral("sk-local"));
    const auto out = run(*m, "grammar-fix-v1-0-0", {{"text", "teh cat"}});
    ASSERT_TRUE(out->value);
    EXPECT_EQ(server.requests().first().headers.value("authorization"), "Bearer sk-local");

    // The provider quotes the wrong key back; the sentence the user reads shows none of it.
    auto wrong = model(QStringLiteral("sk-proj-Wr0ngKeyWr0ngKey12"));
    const auto refused = run(*wrong, "grammar-fix-v1-0-0", {{"text", "teh cat"}});
    ASSERT_TRUE(errorOf(*refused));
    EXPECT_EQ(errorOf(*refused)->kind(), Kind::server);
    EXPECT_EQ(errorOf(*refused)->httpStatus(), 401);
    const QString message = errorOf(*refused)->message();
    EXPECT_TRUE(message.contains("refused the API key")) << message.toStdString();
    EXPECT_TRUE(message.contains("Incorrect API key provided: sk-…")) << message.toStdString();
    EXPECT_FALSE(message.contains("Wr0ngKey")) << message.toStdString();
}

// Whatever a provider writes, a key in it is cut to its first characters; the rest of its words
// stay as written.
TEST(BackendHttpClientMasking, KeysInAProvidersMessageAreMasked) {
    const QString longKey = QString(40, u'a') + "123";
    struct Case {
        QString text;
        std::optional<QString> sent;
        QString shown;
    };
    for (const Case& c : {
             Case{
                 "Incorrect API key provided: sk-proj-abc123def456ghi.",
                 {},
                 "Incorrect API key provided: sk-….",
             },
             Case{"Invalid key gsk_9f8e7d6c5b4a3f2e1d0c", {}, "Invalid key gsk_…"},
             Case{"bad token " + longKey + " given", {}, "bad token aaa… given"},
             Case{"key hunter2secret is wrong", QString("hunter2secret"), "key hun… is wrong"},
             Case{"model \"gpt-4o-mini-2024-07-18\" not found at https://x.example/v1",
                  {},
                  "model \"gpt-4o-mini-2024-07-18\" not found at https://x.example/v1"},
             Case{"CUDA out of memory", QString("sk-x"), "CUDA out of memory"},
         }) {
        EXPECT_EQ(BackendHttpClient::maskKeys(c.text, c.sent), c.shown) << c.text.toStdString();
    }
}

// JSON errors, rate limits and broken answers each end as a sentence naming the provider.
TEST_F(ChatTemplateModelTest, ServerErrorsBecomeSentencesNamingTheProvider) {
    struct Case {
        FakeChatServer::Reply reply;
        Kind kind;
        QString says;
        std::optional<double> retryAfter;
    };
    const QList<Case> cases{
        {FakeChatServer::error(500, "CUDA out of memory."),
         Kind::server,
         "answered with an error (HTTP 500): CUDA out of memory.",
         {}},
        {FakeChatServer::rateLimited("7"), Kind::rateLimited,
         "too many requests (HTTP 429): Rate limit reached for requests. Try again in 7 seconds.",
         7.0},
        {FakeChatServer::rateLimited("Wed, 21 Oct 2015 07:28:00 GMT"),
         Kind::rateLimited,
         "too many requests (HTTP 429): Rate limit reached for requests.",
         {}},
        {{200, "<html>proxy login</html>", "text/html"},
         Kind::badResponse,
         "sent an answer that is not JSON.",
         {}},
        {{302, "", "text/plain", {{"Location", "http://elsewhere.example/"}}},
         Kind::server,
         "answered with a redirect (HTTP 302)",
         {}},
    };
    for (const Case& c : cases) {
        server.answer = [&](const QJsonObject&) { return c.reply; };
        auto m = model();
        const auto out = run(*m, "summarize-v1-0-0", {{"text", "a long story"}});
        const auto error = errorOf(*out);
        ASSERT_TRUE(error) << qPrintable(c.says);
        EXPECT_EQ(error->kind(), c.kind) << qPrintable(c.says);
        EXPECT_TRUE(error->message().contains(c.says)) << qPrintable(error->message());
        EXPECT_TRUE(error->message().contains("127.0.0.1")) << qPrintable(error->message());
        EXPECT_EQ(error->retryAfter(), c.retryAfter);
    }
}

TEST_F(ChatTemplateModelTest, AnUnknownModelIsReportedWithTheServersWords) {
    server.models = {"qwen2.5"};
    auto m = model();
    const auto out = run(*m, "summarize-v1-0-0", {{"text", "x"}});
    ASSERT_TRUE(errorOf(*out));
    EXPECT_EQ(errorOf(*out)->httpStatus(), 404);
    EXPECT_TRUE(errorOf(*out)->message().contains("model \"llama3.2\" not found"));
}

TEST_F(ChatTemplateModelTest, ReadsTheAnswerShapesServersSend) {
    struct Case {
        QByteArray body;
        std::optional<QString> text;
        qint64 promptTokens;
    };
    for (const Case& c : {
             Case{R"({"choices":[{"message":{"content":"plain"}}]})", "plain", 0},
             Case{R"({"choices":[{"message":{"content":null}}],"usage":{"prompt_tokens":5}})",
                  std::nullopt, 5},
             Case{R"({"choices":[]})", std::nullopt, 0},
             Case{R"({"choices":[{"message":{"content":[{"type":"text","text":"a"},)"
                  R"({"type":"text","text":"b"}]}}]})",
                  "ab", 0},
             Case{R"({"choices":[{"message":{"content":"<think>\nhmm\n</think>\n\nAnswer"}}]})",
                  "Answer", 0},
             Case{R"({"choices":[{"message":{"content":"```\nFenced answer\n```"}}]})",
                  "Fenced answer", 0},
             Case{R"({"choices":[{"message":{"content":"```a```\nb\n```"}}]})", "```a```\nb\n```",
                  0},
             Case{R"({"choices":[{"message":{"content":"   "}}]})", "   ", 0},
         }) {
        const TemplateResponse r = ChatTemplateModel::parseResponse(c.body, {});
        EXPECT_EQ(r.text, c.text) << c.body.constData();
        EXPECT_EQ(r.promptTokenCount, c.promptTokens) << c.body.constData();
    }
}

// A server that streams unless told not to would hand back events, not one JSON answer.
TEST_F(ChatTemplateModelTest, AsksForOneAnswerNotAStream) {
    auto m = model();
    const auto out = run(*m, "summarize-v1-0-0", {{"text", "x"}});
    ASSERT_TRUE(out->value);
    EXPECT_EQ(out->value->text, "OK");
}

TEST_F(ChatTemplateModelTest, NothingIsSentWhenTheTemplateOrAnInputIsMissing) {
    auto m = model();
    EXPECT_EQ(errorOf(*run(*m, "no-such-template", {{"text", "x"}}))->kind(),
              Kind::unknownTemplate);
    EXPECT_EQ(errorOf(*run(*m, "custom-v1-0-0", {{"text", "x"}}))->kind(), Kind::missingVariable);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatTemplateModelTest, NeverSendsAKeyOverPlainHttpToAnotherComputer) {
    auto m = model(QStringLiteral("sk-secret"), "http://192.0.2.10:11434/v1");
    const auto out = run(*m, "summarize-v1-0-0", {{"text", "x"}});
    ASSERT_TRUE(errorOf(*out));
    EXPECT_EQ(errorOf(*out)->kind(), Kind::insecureEndpoint);
    EXPECT_FALSE(m->recipient().onThisComputer);
    EXPECT_EQ(m->recipient().describe(), "192.0.2.10:11434");
}

// A slow answer runs into the time-out on the scheduler's clock; the transfer is dropped.
TEST_F(ChatTemplateModelTest, ASlowAnswerTimesOutAndTheTransferIsAborted) {
    server.answer = [](const QJsonObject&) { return std::nullopt; };
    auto m = model();
    auto out = start(m->generate({"summarize-v1-0-0", {{"text", "x"}}, 180}, {}));
    ASSERT_TRUE(spinUntil([&] { return server.server().heldCount() == 1; }));
    scheduler.advanceSeconds(179.9);
    EXPECT_FALSE(out->finished);
    scheduler.advanceSeconds(0.1);
    ASSERT_TRUE(out->finished);
    ASSERT_TRUE(errorOf(*out));
    EXPECT_EQ(errorOf(*out)->kind(), Kind::timedOut);
    EXPECT_EQ(errorOf(*out)->message(),
              "The AI provider at 127.0.0.1:" + QString::number(QUrl(server.baseURL()).port()) +
                  " did not answer within 180 seconds.");
    EXPECT_TRUE(spinUntil([&] { return server.server().abandonedCount() == 1; }));
    // A late answer finds nobody.
    server.server().release(FakeChatServer::completion("late"));
}

TEST_F(ChatTemplateModelTest, CancellingAbortsTheTransfer) {
    server.answer = [](const QJsonObject&) { return std::nullopt; };
    auto m = model();
    CancellationSource cancel;
    auto out = start(m->generate({"summarize-v1-0-0", {{"text", "x"}}, 180}, cancel.token()));
    ASSERT_TRUE(spinUntil([&] { return server.server().heldCount() == 1; }));
    cancel.cancel();
    scheduler.runPending();
    ASSERT_TRUE(spinUntil([&] { return out->finished; }));
    EXPECT_TRUE(out->failedWith<CancelledError>());
    EXPECT_TRUE(spinUntil([&] { return server.server().abandonedCount() == 1; }));
}

TEST_F(ChatTemplateModelTest, AServerThatIsNotThereIsANetworkError) {
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    auto m = model(std::nullopt, QStringLiteral("http://127.0.0.1:%1/v1").arg(port));
    const auto out = run(*m, "summarize-v1-0-0", {{"text", "x"}});
    ASSERT_TRUE(errorOf(*out));
    EXPECT_EQ(errorOf(*out)->kind(), Kind::network);
    EXPECT_TRUE(
        errorOf(*out)->message().startsWith("Could not reach the AI provider at 127.0.0.1"));
}
