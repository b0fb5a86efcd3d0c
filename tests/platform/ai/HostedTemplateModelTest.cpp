#include "platform/ai/HostedTemplateModel.h"

#include "EventLoopSpin.h"
#include "FakeTemplateGateway.h"
#include "foundation/VirtualScheduler.h"
#include "platform/ai/RemoteConfigClient.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using Kind = TemplateModelError::Kind;

namespace {

APIKeySource keyOf(std::optional<QString> key) {
    return [key]() -> Task<std::optional<QString>> { co_return key; };
}

class HostedTemplateModelTest : public ::testing::Test {
protected:
    std::shared_ptr<HostedTemplateModel>
    model(std::optional<QString> key = QStringLiteral("gateway-secret"), QString endpoint = {}) {
        return std::make_shared<HostedTemplateModel>(
            HostedTemplateModel::Config{QUrl(endpoint.isEmpty() ? gateway.endpoint() : endpoint),
                                        keyOf(std::move(key))},
            scheduler);
    }
    std::shared_ptr<TaskOutcome<TemplateResponse>> run(TemplateModel& m, QString id,
                                                       QMap<QString, QString> variables) {
        return runToEnd(m.generate({id, variables, 180}, {}));
    }

    VirtualScheduler scheduler;
    FakeTemplateGateway gateway;
};

std::optional<TemplateModelError> errorOf(const TaskOutcome<TemplateResponse>& out) {
    return out.errorAs<TemplateModelError>();
}

} // namespace

TEST_F(HostedTemplateModelTest, RunsTheTemplateOnTheGatewayWithTheInputsAndKey) {
    gateway.answer = [](const QString& id, const QJsonObject& inputs) {
        EXPECT_EQ(id, "grammar-fix-v1-0-0");
        EXPECT_EQ(inputs, (QJsonObject{{"text", "teh cat"}}));
        return FakeTemplateGateway::generated("the cat", 9, 2);
    };
    auto m = model();
    const auto out = run(*m, "grammar-fix-v1-0-0", {{"text", "teh cat"}});
    ASSERT_TRUE(out->value);
    EXPECT_EQ(out->value->text, "the cat");
    EXPECT_EQ(out->value->promptTokenCount, 9);
    EXPECT_EQ(out->value->candidatesTokenCount, 2);
    ASSERT_EQ(gateway.requests().size(), 1);
    EXPECT_EQ(gateway.requests().first().headers.value("authorization"), "Bearer gateway-secret");
    EXPECT_EQ(m->backendName(), "hosted_templates");
}

// A template id from configuration travels as one path segment, whatever it holds.
TEST_F(HostedTemplateModelTest, TheTemplateIdStaysOnePathSegment) {
    QString seen;
    gateway.answer = [&](const QString& id, const QJsonObject&) {
        seen = id;
        return FakeTemplateGateway::generated("ok");
    };
    auto m = model();
    for (const QString id : {"a/../../admin", "x?y#z", "name with space", "ü"}) {
        const auto out = run(*m, id, {{"text", "x"}});
        ASSERT_TRUE(out->value) << qPrintable(id);
        EXPECT_EQ(seen, id);
    }
}

TEST_F(HostedTemplateModelTest, ReadsTheGenerateContentShape) {
    struct Case {
        QByteArray body;
        std::optional<QString> text;
        qint64 prompt;
        qint64 candidates;
    };
    for (const Case& c : {
             Case{R"({"candidates":[{"content":{"parts":[{"text":"a"},{"text":"b"}]}}],)"
                  R"("usageMetadata":{"promptTokenCount":3,"candidatesTokenCount":1}})",
                  "ab", 3, 1},
             Case{R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})", "", 0, 0},
             Case{R"({"promptFeedback":{"blockReason":"SAFETY"}})", std::nullopt, 0, 0},
             Case{R"({"candidates":[{"content":{"parts":[{"inlineData":{}}]}}]})", std::nullopt, 0,
                  0},
         }) {
        const TemplateResponse r = HostedTemplateModel::parseResponse(c.body, {});
        EXPECT_EQ(r.text, c.text) << c.body.constData();
        EXPECT_EQ(r.promptTokenCount, c.prompt);
        EXPECT_EQ(r.candidatesTokenCount, c.candidates);
    }
}

TEST_F(HostedTemplateModelTest, WithoutAKeyNothingIsSent) {
    auto m = model(std::nullopt);
    const auto out = run(*m, "summarize-v1-0-0", {{"text", "x"}});
    ASSERT_TRUE(errorOf(*out));
    EXPECT_EQ(errorOf(*out)->kind(), Kind::notConfigured);
    EXPECT_TRUE(errorOf(*out)->message().contains("No API key is stored"));
    EXPECT_TRUE(gateway.requests().isEmpty());
}

TEST_F(HostedTemplateModelTest, TheKeyNeverTravelsInTheClear) {
    auto m = model(QStringLiteral("gateway-secret"), "http://gateway.example/v1/projects/demo");
    const auto out = run(*m, "summarize-v1-0-0", {{"text", "x"}});
    ASSERT_TRUE(errorOf(*out));
    EXPECT_EQ(errorOf(*out)->kind(), Kind::insecureEndpoint);
    EXPECT_EQ(m->recipient().describe(), "gateway.example");
}

TEST_F(HostedTemplateModelTest, RefusalsAndSlowAnswers) {
    auto wrongKey = model(QStringLiteral("stolen"));
    const auto refused = run(*wrongKey, "summarize-v1-0-0", {{"text", "x"}});
    ASSERT_TRUE(errorOf(*refused));
    EXPECT_EQ(errorOf(*refused)->httpStatus(), 401);
    EXPECT_TRUE(errorOf(*refused)->message().contains("API key not valid"));

    gateway.answer = [](const QString&, const QJsonObject&) {
        auto reply = FakeTemplateGateway::error(429, "Resource exhausted.", "RESOURCE_EXHAUSTED");
        reply.headers.append({QByteArray("Retry-After"), QByteArray("30")});
        return reply;
    };
    auto m = model();
    const auto limited = run(*m, "summarize-v1-0-0", {{"text", "x"}});
    ASSERT_TRUE(errorOf(*limited));
    EXPECT_EQ(errorOf(*limited)->kind(), Kind::rateLimited);
    EXPECT_EQ(errorOf(*limited)->retryAfter(), 30.0);

    gateway.answer = [](const QString&, const QJsonObject&) { return std::nullopt; };
    auto slow = start(m->generate({"summarize-v1-0-0", {{"text", "x"}}, 180}, {}));
    ASSERT_TRUE(spinUntil([&] { return gateway.server().heldCount() == 1; }));
    scheduler.advanceSeconds(180);
    ASSERT_TRUE(slow->finished);
    EXPECT_EQ(errorOf(*slow)->kind(), Kind::timedOut);
}

TEST(BuiltInRemoteConfig, TheDefaultsAreTheOnlyValues) {
    BuiltInRemoteConfig config;
    config.setMinimumFetchInterval(3600);
    config.setDefaults({{"ai_template_grammarFix", "grammar-fix-v1-0-0"}});
    const auto status = start(config.fetchAndActivate());
    EXPECT_EQ(status->value, RemoteConfigClient::kUsingPreFetchedData);
    EXPECT_EQ(config.stringValue("ai_template_grammarFix"), "grammar-fix-v1-0-0");
    EXPECT_EQ(config.stringValue("ai_template_unknown"), "");
    EXPECT_EQ(config.minimumFetchInterval(), 3600);
    EXPECT_NE(config.addOnConfigUpdateListener([](auto, auto) { FAIL(); }), nullptr);
}
