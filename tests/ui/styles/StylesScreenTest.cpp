#include "ui/styles/StylesScreen.h"
#include "model/Style.h"
#include "model/StyleSample.h"
#include "styles/StyleCardDisplay.h"
#include "styles/StylesTestSupport.h"
#include "ui/styles/StyleCardGrid.h"
#include "ui/styles/StyleEditorModel.h"
#include "ui/styles/StylesScreenModel.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace penwick::test {
namespace {

class StylesScreenTest : public StylesTest {
protected:
    StylesScreenTest() : m_store(makeStore()) {}

    // Styles created one second apart, oldest first, each bound to `channel` when given.
    std::shared_ptr<Style> style(const QString& name, const QString& channel = {},
                                 int samples = 0) {
        m_clock.advance(std::chrono::seconds(1));
        StyleChannelList channels;
        if (!channel.isEmpty()) {
            channels.push_back({channel, channel.toUpper()});
        }
        auto made = m_store->createStyle(name, channels);
        for (int i = 0; i < samples; ++i) {
            AttributedText text(QStringLiteral("%1 sample %2").arg(name).arg(i + 1));
            m_store->addSample(made, text);
        }
        return made;
    }

    QStringList shown(const StylesScreenModel& model) { return names(model.filteredStyles()); }

    std::shared_ptr<StyleStore> m_store;
};

TEST_F(StylesScreenTest, DefaultStylesShowOnePillEachAndTheFirstIsInForce) {
    m_store->seedDefaultStylesIfNeeded();
    StylesScreenModel model(m_store);
    ASSERT_EQ(model.channelPills().size(), 4u);
    EXPECT_EQ(model.selectedChannel(), model.channelPills().front().identifier);
    EXPECT_EQ(model.filteredStyles().size(), 1u);
    for (const auto& pill : model.channelPills()) {
        model.selectChannel(pill.identifier);
        ASSERT_EQ(model.filteredStyles().size(), 1u) << pill.identifier.toStdString();
        EXPECT_EQ(model.filteredStyles().front()->samples().size(), 10u);
    }
}

TEST_F(StylesScreenTest, FiltersByChannelAndSearchNewestFirst) {
    style(QStringLiteral("Support Mail"), QStringLiteral("mail"));
    style(QStringLiteral("Chat"), QStringLiteral("chat"));
    style(QStringLiteral("Sales mail"), QStringLiteral("mail"));
    style(QStringLiteral("Unbound"));
    StylesScreenModel model(m_store);
    // Pills in the store's order (newest first); the first is chosen.
    ASSERT_EQ(model.channelPills().size(), 2u);
    EXPECT_EQ(model.channelPills()[0].identifier, QStringLiteral("mail"));
    EXPECT_EQ(model.channelPills()[0].displayName, QStringLiteral("MAIL"));
    EXPECT_EQ(shown(model),
              (QStringList{QStringLiteral("Sales mail"), QStringLiteral("Support Mail")}));

    struct Case {
        QString search;
        QStringList expected;
    };
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("MAIL"),
              {QStringLiteral("Sales mail"), QStringLiteral("Support Mail")}},
             {QStringLiteral("sup"), {QStringLiteral("Support Mail")}},
             // Not trimmed: only names holding the space match.
             {QStringLiteral(" "), {QStringLiteral("Sales mail"), QStringLiteral("Support Mail")}},
             {QStringLiteral("chat"), {}},
         }) {
        model.setSearchText(c.search);
        EXPECT_EQ(shown(model), c.expected) << c.search.toStdString();
    }
    EXPECT_EQ(model.content(), StylesScreenModel::Content::noMatches);
    model.setSearchText({});
    model.selectChannel(QStringLiteral("chat"));
    EXPECT_EQ(shown(model), QStringList{QStringLiteral("Chat")});
    EXPECT_EQ(model.content(), StylesScreenModel::Content::grid);
}

TEST_F(StylesScreenTest, StylesOfTheSameInstantListAndPillByName) {
    for (const char* name : {"Delta", "Alpha", "Charlie", "Bravo"}) {
        m_store->createStyle(QString::fromLatin1(name),
                             {{QString::fromLatin1(name).toLower(), QString::fromLatin1(name)}});
    }
    StylesScreenModel model(m_store);
    QStringList pills;
    for (const auto& pill : model.channelPills()) {
        pills << pill.displayName;
    }
    EXPECT_EQ(pills, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo"),
                                  QStringLiteral("Charlie"), QStringLiteral("Delta")}));
    EXPECT_EQ(model.selectedChannel(), QStringLiteral("alpha"));
}

TEST_F(StylesScreenTest, DeletingTheLastStyleOfAChannelMovesToTheFirstPillLeft) {
    auto chat = style(QStringLiteral("Chat"), QStringLiteral("chat"));
    style(QStringLiteral("Mail"), QStringLiteral("mail"));
    StylesScreenModel model(m_store);
    model.selectChannel(QStringLiteral("chat"));
    model.requestDelete(chat);
    EXPECT_EQ(model.deleteMessage(), QStringLiteral("This will permanently delete \"Chat\"."));
    model.confirmDelete();
    m_clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(model.selectedChannel(), QStringLiteral("mail"));
    EXPECT_EQ(shown(model), QStringList{QStringLiteral("Mail")});
    EXPECT_FALSE(model.styleToDelete());
    EXPECT_FALSE(model.failure());
}

TEST_F(StylesScreenTest, EmptyLibraryAndCancelledDelete) {
    StylesScreenModel model(m_store);
    EXPECT_EQ(model.content(), StylesScreenModel::Content::emptyLibrary);
    EXPECT_FALSE(model.selectedChannel());
    auto kept = style(QStringLiteral("Kept"));
    m_clock.advance(std::chrono::milliseconds(1));
    model.requestDelete(kept);
    model.cancelDelete();
    EXPECT_FALSE(model.styleToDelete());
    EXPECT_EQ(shown(model), QStringList{QStringLiteral("Kept")});
}

TEST_F(StylesScreenTest, FailedDeleteIsReportedNotSwallowed) {
    auto doomed = style(QStringLiteral("Doomed"));
    StylesScreenModel model(m_store);
    failWrites();
    model.requestDelete(doomed);
    model.confirmDelete();
    ASSERT_TRUE(model.failure());
    EXPECT_FALSE(model.failure()->isEmpty());
    model.clearFailure();
    EXPECT_FALSE(model.failure());
}

TEST_F(StylesScreenTest, DuplicateAddsACopyNamedAfterTheSource) {
    auto source = style(QStringLiteral("Replies"), QStringLiteral("mail"), 2);
    StylesScreenModel model(m_store);
    model.duplicate(source);
    m_clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(shown(model).contains(QStringLiteral("Replies (Copy)")));
}

TEST_F(StylesScreenTest, EditorRenamesOnCommitAndKeepsTheNameWhenEmptied) {
    auto edited = style(QStringLiteral("Old"), QStringLiteral("mail"), 3);
    StyleEditorModel editor(m_store, edited);
    EXPECT_EQ(editor.sampleCountText(), QStringLiteral("3 samples"));
    editor.setNameDraft(QStringLiteral("  New name "));
    editor.commitName();
    EXPECT_EQ(edited->name(), QStringLiteral("New name"));
    editor.setNameDraft(QStringLiteral("   "));
    editor.commitName();
    EXPECT_EQ(edited->name(), QStringLiteral("New name"));
    EXPECT_EQ(editor.nameDraft(), QStringLiteral("New name"));

    editor.deleteSample(1);
    EXPECT_EQ(editor.sampleTexts(),
              (QStringList{QStringLiteral("Old sample 1"), QStringLiteral("Old sample 3")}));
    editor.deleteSample(5);
    editor.deleteSample(0);
    editor.deleteSample(0);
    EXPECT_EQ(editor.sampleCountText(), QStringLiteral("0 samples"));
    editor.deleteSample(0);

    QSignalSpy closing(&editor, &StyleEditorModel::closeRequested);
    editor.setNameDraft(QStringLiteral("Final"));
    editor.close();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(edited->name(), QStringLiteral("Final"));
}

TEST_F(StylesScreenTest, CardPatternOfAStyleWithoutSeedDoesNotDependOnTheLaunch) {
    auto plain = style(QStringLiteral("Abc"));
    plain->setCardSeed(std::nullopt);
    const StyleCardDisplay display(*plain);
    // djb2 of "Abc" plus the creation time in milliseconds: the same in every process.
    const quint64 djb2 = ((5381ULL * 33 + 'A') * 33 + 'b') * 33 + 'c';
    EXPECT_EQ(display.seed, djb2 + quint64(plain->createdAt().toMSecsSinceEpoch()));
}

TEST_F(StylesScreenTest, ScreenShowsCardsAndAClickOpensOne) {
    m_store->seedDefaultStylesIfNeeded();
    StylesScreenModel model(m_store);
    StylesScreen screen(model);
    screen.resize(900, 600);
    screen.show();
    QSignalSpy opened(&model, &StylesScreenModel::openStyleRequested);
    StyleCardGrid* grid = screen.grid();
    ASSERT_EQ(grid->styles().size(), 1u);
    const QRect card = grid->cardRect(0);
    EXPECT_EQ(card.height(), StyleCardGrid::CardHeight);
    // Three equal columns share the width.
    EXPECT_EQ(grid->cardRect(1).width(), card.width());
    EXPECT_EQ(grid->cardRect(1).left() - card.right() - 1, 14);
    QTest::mouseClick(grid, Qt::LeftButton, {}, card.center());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.front().front().value<std::shared_ptr<Style>>(),
              model.filteredStyles().front());
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened.count(), 1);
}

// The empty library and a search with no match each explain themselves in full: the message
// has its full width and every one of its lines.
TEST_F(StylesScreenTest, EmptyStatesShowTheirWholeMessage) {
    StylesScreenModel model(m_store);
    StylesScreen screen(model);
    screen.resize(900, 600);
    screen.show();
    QApplication::processEvents();
    const auto check = [&](const char* block, int maxWidth) {
        auto* shown = screen.findChild<QWidget*>(QString::fromLatin1(block));
        ASSERT_TRUE(shown && shown->isVisible()) << block;
        const auto labels = shown->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2) << block;
        QLabel* message = labels.last();
        EXPECT_EQ(message->width(), maxWidth) << block;
        EXPECT_GE(message->height(), message->heightForWidth(message->width())) << block;
        // Centred under the title.
        EXPECT_NEAR(message->geometry().center().x(), labels.first()->geometry().center().x(), 1)
            << block;
    };
    check("styles_empty_library", 420);
    style(QStringLiteral("Support Mail"));
    model.setSearchText(QStringLiteral("zzz"));
    QApplication::processEvents();
    check("styles_empty_scoped", 320);
}

// Return on either delete question keeps the styles: the safe answer is the default.
TEST_F(StylesScreenTest, ReturnOnADeleteQuestionKeepsTheStyles) {
    auto kept = style(QStringLiteral("Kept"));
    style(QStringLiteral("Also kept"));
    StylesScreenModel model(m_store);
    StylesScreen screen(model);
    screen.show();
    const std::vector<std::function<void()>> asks = {
        [&] { model.requestDelete(kept); },
        [&] {
            model.enterSelectionMode();
            model.selectAllVisible();
            model.requestBulkDelete();
        },
    };
    for (const auto& ask : asks) {
        bool asked = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            asked = true;
            answer.stop();
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        });
        answer.start(0);
        ask();
        for (int turn = 0; turn < 100 && (!asked || QApplication::activeModalWidget()); ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(asked);
        EXPECT_EQ(m_store->styles().size(), 2u) << "Return deleted";
    }
}

} // namespace
} // namespace penwick::test
