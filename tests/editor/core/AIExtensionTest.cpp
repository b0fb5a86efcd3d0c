#include "editor/core/AIExtension.h"
#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/core/HeadlessTextView.h"
#include "foundation/Error.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// Answers at once with a fixed text, or fails with `failure`, and remembers what it was sent.
class FakeProvider final : public AIProvider {
public:
    Task<QString> continueWriting(QString instruction, QString contextText) override {
        sent = {instruction, contextText};
        return answer();
    }
    Task<QString> improve(QString text, QString instruction) override {
        sent = {text, instruction};
        return answer();
    }
    Task<QString> summarize(QString prompt) override {
        sent = {prompt};
        return answer();
    }
    Task<QString> complete(QString prompt) override {
        sent = {prompt};
        return answer();
    }

    QString reply = QStringLiteral("answer");
    std::optional<QString> failure;
    QStringList sent;

private:
    Task<QString> answer() {
        if (failure)
            throw Error(QStringLiteral("Test"), 1, *failure);
        co_return reply;
    }
};

struct AIFixture : testing::Test {
    HeadlessTextView view{AttributedText(QString(1200, 'a') + QString(100, 'b'))};
    EditorContext context;
    std::shared_ptr<AIExtension> ai = std::make_shared<AIExtension>();
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    QStringList errors;
    QList<QPair<QString, TextRange>> suggestions;
    int dismissed = 0;

    void SetUp() override {
        context.setTextView(&view);
        context.setExtensions({ai});
        ai->setAIProvider(provider);
        ai->onError = [this](const QString& m) { errors << m; };
        ai->onSuggestion = [this](const QString& s, TextRange r) { suggestions.append({s, r}); };
        ai->onSuggestionDismiss = [this] { ++dismissed; };
    }
    void select(TextRange range) { view.storage().setSelectedRange(range); }
};

TEST_F(AIFixture, ContinueSendsTheFiveHundredCharactersBeforeTheCaret) {
    select({1200, 0});
    EXPECT_TRUE(context.executeCommand("aiContinue"));
    ASSERT_EQ(provider->sent.size(), 2);
    EXPECT_EQ(provider->sent[0], AIExtension::ContinueInstruction);
    EXPECT_EQ(provider->sent[1], AIExtension::wrapped(QString(500, 'a')));
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(suggestions[0].second, (TextRange{1200, 0}));

    select({0, 0});
    context.executeCommand("aiContinue");
    EXPECT_EQ(provider->sent[1], "<user_content></user_content>");
}

TEST_F(AIFixture, ContinueNeverSendsHalfASurrogatePair) {
    // 500 code units before the caret begin inside the first emoji.
    const QString emoji = QStringLiteral("\U0001F600");
    view.storage().setAttributedText(AttributedText(emoji.repeated(250) + QStringLiteral("z")));
    select({501, 0});
    context.executeCommand("aiContinue");
    ASSERT_EQ(provider->sent.size(), 2);
    EXPECT_EQ(provider->sent[1], AIExtension::wrapped(emoji.repeated(249) + QStringLiteral("z")));
}

TEST_F(AIFixture, AcceptInsertsAtTheCaretWithTypingAttributesAndUndoes) {
    view.storage().setAttributedText(AttributedText("0123456789rest", {{TextKey::Heading, 2}}));
    view.removeAllUndoActions();
    select({10, 0});
    context.executeCommand("aiContinue");
    EXPECT_TRUE(context.executeCommand("aiAcceptSuggestion"));
    EXPECT_EQ(view.storage().string(), "0123456789answerrest");
    EXPECT_EQ(view.storage().attribute(TextKey::Heading, 12), 2);
    EXPECT_FALSE(ai->pendingSuggestion().has_value());
    view.undo();
    EXPECT_EQ(view.storage().string(), "0123456789rest");
}

TEST_F(AIFixture, SummarizeReplacesTheSelection) {
    select({5, 20});
    provider->reply = "short";
    context.executeCommand("aiSummarize");
    EXPECT_TRUE(
        provider->sent[0].startsWith(AIExtension::SummarizeInstruction + "\n<user_content>"));
    context.executeCommand("aiAcceptSuggestion");
    EXPECT_EQ(view.storage().length(), 1300 - 20 + 5);
    EXPECT_EQ(view.storage().string().mid(5, 5), "short");
}

TEST_F(AIFixture, AcceptOutOfRangeKeepsTheSuggestion) {
    select({1250, 40});
    context.executeCommand("aiImprove");
    view.storage().replace({0, 1300}, QStringLiteral("short now"));
    context.executeCommand("aiAcceptSuggestion");
    EXPECT_EQ(view.storage().string(), "short now");
    EXPECT_TRUE(ai->pendingSuggestion().has_value());
}

TEST_F(AIFixture, ErrorsAndMessages) {
    select({3, 0});
    context.executeCommand("aiImprove");
    context.executeCommand("aiSummarize");
    provider->failure = "The service is busy.";
    select({3, 4});
    context.executeCommand("aiImprove");
    ai->setAIProvider({});
    context.executeCommand("aiImprove");
    EXPECT_EQ(errors,
              QStringList({"Select text to improve", "Select text to summarize",
                           "AI error: The service is busy.", "AI provider not configured"}));
    EXPECT_TRUE(suggestions.isEmpty());
}

TEST_F(AIFixture, RejectAlwaysDismisses) {
    EXPECT_TRUE(context.executeCommand("aiRejectSuggestion"));
    EXPECT_EQ(dismissed, 1);
}

TEST_F(AIFixture, KeyBindingAndSlashItems) {
    select({1, 0});
    EXPECT_TRUE(context.dispatchKey(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(suggestions.size(), 1);
    const auto items = ai->slashCommandItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].id, "ai.improve");
    EXPECT_EQ(items[2].icon, "text.justify.leading");
    items[0].action(context);
    EXPECT_EQ(suggestions.size(), 2);
}

TEST(AIExtensionLifetime, CommandsDeclineOnceTheExtensionIsGone) {
    EditorContext context;
    auto ai = std::make_shared<AIExtension>();
    const auto commands = ai->commands();
    ai.reset();
    EXPECT_FALSE(commands.value("aiContinue")->execute(context));
    const auto catalogue = ExtensionCatalogue::withCoreExtensions();
    EXPECT_EQ(catalogue.fullPreset().size(), 1);
    EXPECT_EQ(catalogue.fullPreset().first()->priority(), 300);
}

} // namespace
