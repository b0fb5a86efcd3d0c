#include "translation/BackgroundTranslationBroker.h"
#include "foundation/CancellationToken.h"
#include "foundation/VirtualScheduler.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "translation/TranslationSession.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

using namespace test;

// Sessions whose translations finish when the test says, after a delay on the virtual clock, or
// never.
class ScriptedSessions final : public TranslationSessionFactory {
public:
    explicit ScriptedSessions(VirtualScheduler& scheduler) : m_scheduler(scheduler) {}

    // How long a translation takes; none means it never returns.
    std::optional<double> delaySeconds = 0;
    // What a translation returns for a text; a throw stands for a failing session.
    std::function<QString(const QString&)> answer = [](const QString& t) {
        return QStringLiteral("EN:") + t;
    };
    PairStatus pairStatus = PairStatus::installed;
    QList<LanguagePair> requested;

    std::shared_ptr<TranslationSession> makeSession(const LanguagePair& pair) override {
        requested.append(pair);
        return std::make_shared<Session>(*this, pair);
    }
    PairStatus status(const LanguagePair&) const override { return pairStatus; }

private:
    class Session final : public TranslationSession {
    public:
        Session(ScriptedSessions& owner, LanguagePair pair) : m_owner(owner), m_pair(pair) {}
        const LanguagePair& pair() const override { return m_pair; }
        Task<> prepare() override { co_return; }
        Task<QString> translate(QString text) override {
            // "Never" is a day: the fixture runs it out at the end, so no frame is left behind.
            co_await m_owner.m_scheduler.sleep(seconds(m_owner.delaySeconds.value_or(86400)));
            co_return m_owner.answer(text);
        }

    private:
        ScriptedSessions& m_owner;
        LanguagePair m_pair;
    };
    VirtualScheduler& m_scheduler;
};

class BrokerTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    ScriptedSessions sessions{scheduler};
    BackgroundTranslationBroker broker{{scheduler, 15}};
    LogCapture log;

    void TearDown() override { scheduler.runUntilIdle(); }

    auto request(const QString& text, CancellationToken token = {}) {
        return start(broker.translate(text, "de", "en", std::move(token)));
    }
};

TEST_F(BrokerTest, BlankTextReturnsNothingAtOnceAndIsNeverQueued) {
    int changes = 0;
    QObject::connect(&broker, &BackgroundTranslationBroker::pendingRequestsChanged,
                     [&] { ++changes; });
    const auto outcome = request(" \n\t ");
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_EQ(changes, 0);
}

TEST_F(BrokerTest, WithoutAHostARequestEndsEmptyAfterItsTimeLimit) {
    const auto outcome = request("Hallo");
    ASSERT_EQ(broker.pendingRequests().size(), 1);
    EXPECT_EQ(broker.pendingRequests().at(0).text, QStringLiteral("Hallo"));
    scheduler.advanceSeconds(14.9);
    EXPECT_FALSE(outcome->finished);
    scheduler.advanceSeconds(0.2);
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_TRUE(broker.pendingRequests().isEmpty());
    EXPECT_TRUE(log.contains(
        QStringLiteral("BackgroundTranslationBroker: cancelled pending request {reason=timeout}"),
        "ai"));
}

TEST_F(BrokerTest, HostServesRequestsWithTrimmedAnswers) {
    TranslationBrokerHost host(broker, sessions, scheduler);
    sessions.delaySeconds = 2;
    sessions.answer = [](const QString& t) { return QStringLiteral("  EN:") + t + u'\n'; };
    const auto first = request("  Hallo ");
    const auto second = request("Welt");
    scheduler.advanceSeconds(2);
    ASSERT_TRUE(first->finished && second->finished);
    EXPECT_EQ(*first->value, QStringLiteral("EN:Hallo"));
    EXPECT_EQ(*second->value, QStringLiteral("EN:Welt"));
    EXPECT_EQ(sessions.requested.at(0), (LanguagePair{"de", "en"}));
    // The time-out of a served request finds nothing to do.
    log.clear();
    scheduler.advanceSeconds(20);
    EXPECT_FALSE(log.contains(QStringLiteral("BackgroundTranslationBroker")));
    EXPECT_EQ(broker.inFlightCount(), 0);
}

TEST_F(BrokerTest, BlankOrFailedTranslationGivesNothing) {
    TranslationBrokerHost host(broker, sessions, scheduler);
    sessions.answer = [](const QString&) { return QStringLiteral("   "); };
    const auto blank = request("Hallo");
    scheduler.runUntilIdle();
    EXPECT_EQ(*blank->value, std::nullopt);
    sessions.answer = [](const QString&) -> QString {
        throw TranslationEngineError(TranslationEngineError::failed, "Broken.");
    };
    const auto failed = request("Hallo");
    scheduler.runUntilIdle();
    EXPECT_EQ(*failed->value, std::nullopt);
    EXPECT_TRUE(log.contains(
        QStringLiteral("BackgroundTranslationBroker: translate failed {error=Broken.}"), "ai"));
}

// A translation that never returned used to hang its caller for good.
TEST_F(BrokerTest, TranslationThatNeverReturnsEndsAtTheTimeLimit) {
    TranslationBrokerHost host(broker, sessions, scheduler);
    sessions.delaySeconds.reset();
    const auto outcome = request("Hallo");
    scheduler.runPending();
    EXPECT_TRUE(broker.pendingRequests().isEmpty());
    EXPECT_EQ(broker.inFlightCount(), 1);
    scheduler.advanceSeconds(15);
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_EQ(broker.inFlightCount(), 0);
    EXPECT_TRUE(log.contains(
        QStringLiteral("BackgroundTranslationBroker: translation timed out {timeoutSeconds=15}"),
        "ai"));
}

TEST_F(BrokerTest, LateAnswerAfterTheTimeLimitIsDropped) {
    TranslationBrokerHost host(broker, sessions, scheduler);
    sessions.delaySeconds = 20;
    const auto outcome = request("Hallo");
    scheduler.advanceSeconds(15);
    ASSERT_TRUE(outcome->finished);
    scheduler.advanceSeconds(10);
    EXPECT_EQ(*outcome->value, std::nullopt);
}

TEST_F(BrokerTest, CancellingTheCallerEndsItsRequest) {
    CancellationSource source;
    const auto outcome = request("Hallo", source.token());
    source.cancel();
    scheduler.runPending();
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_TRUE(broker.pendingRequests().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("{reason=task-cancelled}")));
}

TEST_F(BrokerTest, HostLeavingDrainsEveryPendingRequest) {
    std::vector<std::shared_ptr<TaskOutcome<std::optional<QString>>>> outcomes;
    {
        TranslationBrokerHost host(broker, sessions, scheduler);
        for (const char* text : {"a", "b", "c"}) {
            outcomes.push_back(request(text));
        }
    }
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome->finished);
        EXPECT_EQ(*outcome->value, std::nullopt);
    }
    EXPECT_EQ(log.count(QStringLiteral("drained pending requests {count=3}")), 1);
}

TEST_F(BrokerTest, TemplateBodiesAreTranslatedOnlyForInstalledPairs) {
    TranslationBrokerHost host(broker, sessions, scheduler);
    OnDeviceTemplateBodyTranslator translator(broker, sessions);
    const auto english = start(translator.translateToEnglish(" Olá ", "pt-BR"));
    scheduler.runUntilIdle();
    EXPECT_EQ(*english->value, QStringLiteral("EN:Olá"));
    EXPECT_EQ(sessions.requested.last(), (LanguagePair{"pt", "en"}));

    sessions.pairStatus = PairStatus::supported;
    const auto missing = start(translator.translateToEnglish("Olá", "pt-BR"));
    ASSERT_TRUE(missing->finished);
    EXPECT_EQ(*missing->value, std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("language pair not installed {source=pt, "
                                            "status=supported}")));
}

} // namespace
} // namespace penwick
