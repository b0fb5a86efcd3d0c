// The Reply to This screen: the page each drafting status selects, the copy buttons' looks, the
// placeholder runs of a draft, and a copy's outcome as the user sees it ("Copied" only when the
// draft reached the clipboard; otherwise a line under that draft).
#include "ui/helper/DraftReplyScreen.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace penwick {
namespace {

using Page = DraftReplyScreenModel::Page;
using TextRun = DraftReplyScreenModel::Run;

DraftReplyDraft draft(const QString& code, const QString& name, const QString& text) {
    return {code, name, AttributedText(text)};
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(DraftReplyScreenModel, EachStatusSelectsItsPage) {
    struct Case {
        DraftReplyStatus status;
        qsizetype drafts;
        Page page;
    };
    const Case cases[] = {
        {DraftReplyStatus::retrieving(),
         0,
         {Page::Kind::processing, "Finding the right templates…", false}},
        {DraftReplyStatus::composing(), 0, {Page::Kind::processing, "Drafting your reply…", false}},
        {DraftReplyStatus::ready(), 2, {Page::Kind::drafts, {}, false}},
        {DraftReplyStatus::ready(),
         0,
         {Page::Kind::failed, "Couldn't draft a reply. Please try again.", true}},
        {DraftReplyStatus::failed("AI consent is required. Enable it in Settings.", false),
         0,
         {Page::Kind::failed, "AI consent is required. Enable it in Settings.", false}},
        {DraftReplyStatus::failed("The request timed out.", true),
         0,
         {Page::Kind::failed, "The request timed out.", true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraftReplyScreenModel::page(c.status, c.drafts), c.page)
            << c.page.message.toStdString();
}

TEST(DraftReplyScreenModel, PlaceholdersRunFromTheFirstOpeningToTheFirstClosingBrackets) {
    const QMap<QString, QString> values{{"Name", "Ana"}, {"Blank", "  "}};
    struct Case {
        QString text;
        QList<TextRun> runs;
    };
    const Case cases[] = {
        {"Hi [[Name]], order [[Order]].",
         {{"Hi Ana, order ", false}, {"[[Order]]", true}, {".", false}}},
        {"Keep [[Blank]]", {{"Keep ", false}, {"[[Blank]]", true}}},
        {"Open [[a [[b]] c", {{"Open ", false}, {"[[a [[b]]", true}, {" c", false}}},
        {"Unclosed [[a and more", {{"Unclosed [[a and more", false}}},
        // Longer than a placeholder name may be (the drafting keeps none over 80 characters):
        // the user's text, drawn as such.
        {"Dear [[" + QString(81, u'M') + "]], hi [[Order]]",
         {{"Dear [[" + QString(81, u'M') + "]], hi ", false}, {"[[Order]]", true}}},
        {"[[" + QString(80, u'M') + "]]", {{"[[" + QString(80, u'M') + "]]", true}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraftReplyScreenModel::runs(draft("en", "English", c.text), values), c.runs)
            << c.text.toStdString();
}

TEST(DraftReplyScreenModel, CopiedShowsOnlyAfterASuccessfulCopy) {
    DraftReplyScreenModel model;
    EXPECT_EQ(model.copyButtonText(0, 1, "English"), "Copy");
    EXPECT_EQ(model.copyButtonText(1, 2, "Spanish"), "Copy Spanish");
    EXPECT_EQ(DraftReplyScreenModel::copyButtonAccessibleName(1, "English"), "Copy the reply");
    EXPECT_EQ(DraftReplyScreenModel::copyButtonAccessibleName(2, "Spanish"),
              "Copy the Spanish reply");
    EXPECT_EQ(DraftReplyScreenModel::languageLabel(1, "English"), "");
    EXPECT_EQ(DraftReplyScreenModel::languageLabel(2, "Spanish"), "In Spanish");

    model.copyFinished(1, false);
    EXPECT_EQ(model.copyButtonText(1, 2, "Spanish"), "Copy Spanish");
    EXPECT_EQ(model.copyFailedIndex(), 1);
    model.copyFinished(1, true);
    EXPECT_EQ(model.copyButtonText(1, 2, "Spanish"), "Copied");
    EXPECT_FALSE(model.copyFailedIndex());
    model.copyFinished(0, true);
    EXPECT_EQ(model.copyButtonText(1, 2, "Spanish"), "Copy Spanish") << "the look moves";
    EXPECT_EQ(model.copyButtonText(0, 2, "English"), "Copied");
    model.copyFinished(0, false);
    EXPECT_EQ(model.copyButtonText(0, 2, "English"), "Copy English");
}

class DraftReplyScreenTest : public ::testing::Test {
protected:
    DraftReplyScreen& build(DraftReplyScreen::Callbacks callbacks) {
        screen = std::make_unique<DraftReplyScreen>(state, QStringLiteral("Where is my refund?"),
                                                    std::move(callbacks));
        screen->show();
        settle();
        return *screen;
    }
    QLabel* failedLine(int index) const {
        return screen->findChild<QLabel*>(
            QStringLiteral("com.vantu.penwick.helper-wick.draft-reply.copy-failed.%1").arg(index));
    }

    DraftReplyState state;
    std::unique_ptr<DraftReplyScreen> screen;
};

TEST_F(DraftReplyScreenTest, AFailedCopyShowsALineUnderTheDraftAndNoCopiedLook) {
    QList<bool> outcomes{false, true};
    QList<int> asked;
    build({.onBack = {},
           .onRetry = {},
           .onCopy =
               [&](int index) {
                   asked << index;
                   return outcomes.takeFirst();
               },
           .onDismiss = {}});
    state.setReady({draft("es", "Spanish", "Hola [[Name]]"), draft("en", "English", "Hi [[Name]]")},
                   {"Name"}, false);
    settle();
    ASSERT_EQ(screen->shownPage().kind, Page::Kind::drafts);
    ASSERT_TRUE(screen->copyButton(1));
    EXPECT_EQ(screen->copyButton(1)->text(), "Copy English");

    screen->copyButton(1)->click();
    settle();
    EXPECT_EQ(screen->copyButton(1)->text(), "Copy English");
    ASSERT_TRUE(failedLine(1));
    EXPECT_TRUE(failedLine(1)->isVisible());
    EXPECT_EQ(failedLine(1)->text(), "Couldn't copy this reply. Please try again.");

    screen->copyButton(1)->click();
    settle();
    EXPECT_EQ(screen->copyButton(1)->text(), "Copied");
    EXPECT_FALSE(failedLine(1));
    EXPECT_EQ(asked, (QList<int>{1, 1}));
}

TEST_F(DraftReplyScreenTest, RetryOnlyForRetryableFailuresAndEscapeGoesBack) {
    int retries = 0;
    int backs = 0;
    build({.onBack = [&] { ++backs; },
           .onRetry = [&] { ++retries; },
           .onCopy = [](int) { return true; },
           .onDismiss = {}});
    const QString retryId = QStringLiteral("com.vantu.penwick.helper-wick.draft-reply.retry");
    state.setStatus(DraftReplyStatus::failed("AI service not available", false));
    settle();
    EXPECT_FALSE(screen->findChild<QPushButton*>(retryId));
    state.setStatus(DraftReplyStatus::failed("The request timed out.", true));
    settle();
    auto* retry = screen->findChild<QPushButton*>(retryId);
    ASSERT_TRUE(retry);
    retry->click();
    EXPECT_EQ(retries, 1);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(screen.get(), &escape);
    EXPECT_EQ(backs, 1);
}

// A draft with a long unbroken token (a long link, a name without spaces) wraps inside its card
// at the panel's width: the card stays in the panel and its Copy button on screen.
TEST_F(DraftReplyScreenTest, ALongUnbrokenTokenWrapsInsideThePanel) {
    build({.onBack = {}, .onRetry = {}, .onCopy = [](int) { return true; }, .onDismiss = {}});
    screen->setFixedWidth(680);
    const QString name(81, u'M');
    const QString link = QStringLiteral("https://example.com/") + QString(160, u'x');
    state.setReady({draft("en", "English", "Dear " + name + ", see " + link + " for details.")}, {},
                   false);
    settle();
    ASSERT_TRUE(screen->copyButton(0));
    const QRect copy(screen->copyButton(0)->mapTo(screen.get(), QPoint()),
                     screen->copyButton(0)->size());
    EXPECT_LE(copy.right(), screen->width()) << "the Copy button is pushed out of the panel";
    auto* card = screen->findChild<QWidget*>(
        QStringLiteral("com.vantu.penwick.helper-wick.draft-reply.draft.0"));
    ASSERT_TRUE(card);
    EXPECT_LE(card->mapTo(screen.get(), QPoint(card->width(), 0)).x(), screen->width());
    screen->grab().save(QStringLiteral("draft-reply-long-token.png"));
}

// A screen reader hears the copy land: an alert "Copied to clipboard" joins the screen's
// accessible tree once the draft reached the clipboard, and not before.
TEST_F(DraftReplyScreenTest, ASuccessfulCopyIsAnnouncedToScreenReaders) {
    auto alerts = [this] {
        QStringList out;
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (!node)
                return;
            if (node->role() == QAccessible::AlertMessage && !node->state().invisible)
                out << node->text(QAccessible::Name);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(screen.get()));
        return out;
    };
    build({.onBack = {}, .onRetry = {}, .onCopy = [](int) { return true; }, .onDismiss = {}});
    state.setReady({draft("en", "English", "Hi there")}, {}, false);
    settle();
    EXPECT_TRUE(alerts().isEmpty());
    screen->copyButton(0)->click();
    settle();
    EXPECT_EQ(alerts(), QStringList{"Copied to clipboard"});
}

} // namespace
} // namespace penwick
