// The styles screen's header menus and selection mode: the sort orders, ticking cards, the
// selection toolbar's counts, bulk Duplicate and Delete over the ticked styles the grid shows,
// their confirmation texts, and Escape.

#include "kit/PWSelectionToolbarView.h"
#include "model/Style.h"
#include "styles/StylesTestSupport.h"
#include "ui/styles/StyleCardGrid.h"
#include "ui/styles/StylesScreen.h"
#include "ui/styles/StylesScreenModel.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace penwick::test {
namespace {

class StylesSelectionTest : public StylesTest {
protected:
    // Five styles created at the same instant: three share the "mail" channel, two "chat".
    StylesSelectionTest() : store(makeStore()) {
        struct Made {
            const char* name;
            const char* channel;
            qint64 uses;
        };
        for (const Made& m :
             {Made{"Echo", "mail", 2}, Made{"alpha", "mail", 9}, Made{"Delta", "mail", 2},
              Made{"Bravo", "chat", 0}, Made{"Charlie", "chat", 5}}) {
            auto made = store->createStyle(
                QString::fromLatin1(m.name),
                {{QString::fromLatin1(m.channel), QString::fromLatin1(m.channel).toUpper()}});
            made->setUsageCount(m.uses);
            byName[made->name()] = made;
        }
        store->save();
        model = std::make_unique<StylesScreenModel>(store);
        model->selectChannel(QStringLiteral("mail"));
    }

    QStringList shown() { return names(model->filteredStyles()); }
    void tick(const char* name) { model->cardClicked(byName.at(QString::fromLatin1(name))); }
    void settle() { m_clock.advance(std::chrono::milliseconds(1)); }

    std::shared_ptr<StyleStore> store;
    std::map<QString, std::shared_ptr<Style>> byName;
    std::unique_ptr<StylesScreenModel> model;
};

TEST_F(StylesSelectionTest, SortOrdersKeepTheChannelAndSearch) {
    using Sort = StylesScreenModel::Sort;
    struct Case {
        Sort sort;
        QStringList expected;
        QString label;
    };
    for (const Case& c : std::vector<Case>{
             // Equal instants: by name, as the store orders them.
             {Sort::recentlyCreated, {"Delta", "Echo", "alpha"}, "Recently Created"},
             // Most used first; equal counts keep the newest-first order.
             {Sort::mostUsed, {"alpha", "Delta", "Echo"}, "Most Used"},
             {Sort::alphabetical, {"alpha", "Delta", "Echo"}, QStringLiteral("A \u2192 Z")},
         }) {
        model->setSort(c.sort);
        EXPECT_EQ(shown(), c.expected) << c.label.toStdString();
        EXPECT_EQ(StylesScreenModel::sortLabel(c.sort), c.label);
    }
    model->setSearchText(QStringLiteral("e"));
    EXPECT_EQ(shown(), (QStringList{"Delta", "Echo"}));
}

TEST_F(StylesSelectionTest, TickingCountsAndActsOnlyOnTheShownStyles) {
    QSignalSpy opened(model.get(), &StylesScreenModel::openStyleRequested);
    model->enterSelectionMode();
    ASSERT_TRUE(model->isSelectionMode());
    tick("Echo");
    tick("alpha");
    tick("alpha");
    EXPECT_EQ(opened.size(), 0);
    EXPECT_EQ(model->selectedCount(), 1);
    EXPECT_FALSE(model->allSelected());

    // A chat style ticked, then hidden by the channel: not counted, not acted on.
    model->selectChannel(QStringLiteral("chat"));
    tick("Bravo");
    model->selectChannel(QStringLiteral("mail"));
    EXPECT_EQ(store->selection().selectedIDs().size(), 2);
    EXPECT_EQ(model->selectedCount(), 1);
    model->selectAllVisible();
    EXPECT_EQ(model->selectedCount(), 3);
    EXPECT_TRUE(model->allSelected());
    model->deselectAll();
    EXPECT_EQ(model->selectedCount(), 0);
    EXPECT_TRUE(model->isSelectionMode());

    tick("Echo");
    tick("Delta");
    model->selectChannel(QStringLiteral("chat"));
    tick("Bravo");
    model->selectChannel(QStringLiteral("mail"));
    model->requestBulkDelete();
    ASSERT_TRUE(model->showsBulkDeleteConfirmation());
    EXPECT_EQ(StylesScreenModel::bulkDeleteTitle(), "Delete Styles");
    EXPECT_EQ(model->bulkDeleteMessage(), "This will permanently delete 2 styles.");
    EXPECT_EQ(model->bulkDeleteButtonLabel(), "Delete 2");
    model->confirmBulkDelete();
    settle();
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_TRUE(store->selection().selectedIDs().isEmpty());
    EXPECT_EQ(names(store->styles()).size(), 3);
    EXPECT_TRUE(store->style(byName.at("Bravo")->persistentModelID()));
    EXPECT_EQ(shown(), QStringList{"alpha"});
}

TEST_F(StylesSelectionTest, BulkDuplicateCopiesTheTickedStylesAndLeavesSelectionMode) {
    model->enterSelectionMode();
    tick("Echo");
    model->bulkDuplicate();
    settle();
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_TRUE(shown().contains("Echo (Copy)"));
    EXPECT_EQ(store->styles().size(), 6u);

    // One ticked: the singular message; Cancel keeps everything.
    model->enterSelectionMode();
    tick("Delta");
    model->requestBulkDelete();
    EXPECT_EQ(model->bulkDeleteMessage(), "This will permanently delete 1 style.");
    model->cancelBulkDelete();
    EXPECT_FALSE(model->showsBulkDeleteConfirmation());
    EXPECT_TRUE(model->isSelectionMode());
    EXPECT_EQ(store->styles().size(), 6u);

    // Nothing ticked: nothing to confirm.
    model->deselectAll();
    model->requestBulkDelete();
    EXPECT_FALSE(model->showsBulkDeleteConfirmation());
}

TEST_F(StylesSelectionTest, EscapeLeavesSelectionModeAndIsOtherwiseLeftAlone) {
    EXPECT_FALSE(model->handleEscape());
    model->enterSelectionMode();
    tick("Echo");
    EXPECT_TRUE(model->handleEscape());
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_TRUE(store->selection().selectedIDs().isEmpty());
}

TEST_F(StylesSelectionTest, TheScreenShowsTheToolbarAndTicksWhileSelecting) {
    StylesScreen screen(*model);
    screen.resize(1000, 700);
    screen.show();
    EXPECT_EQ(screen.selectionToolbar(), nullptr);
    model->enterSelectionMode();
    ASSERT_NE(screen.selectionToolbar(), nullptr);
    EXPECT_TRUE(screen.grid()->isSelectionMode());
    EXPECT_EQ(screen.selectionToolbar()->selectedCount(), 0);

    // A click on the first card ticks it; the toolbar follows.
    const QRect first = screen.grid()->cardRect(0);
    QTest::mouseClick(screen.grid(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(model->selectedCount(), 1);
    EXPECT_EQ(screen.selectionToolbar()->selectedCount(), 1);

    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_EQ(screen.selectionToolbar(), nullptr);
    EXPECT_FALSE(screen.grid()->isSelectionMode());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(StylesSelectionTest, CardsAreButtonsWithTheScreensActionsForAssistiveTechnologies) {
    StylesScreen screen(*model);
    screen.resize(1000, 700);
    screen.show();
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(screen.grid());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->childCount(), 3);
    QAccessibleInterface* card = grid->child(0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), "Delta, 0 samples, in MAIL");
    EXPECT_EQ(card->text(QAccessible::Description),
              "Double-tap to open. Use the Actions rotor to duplicate or delete.");
    QAccessibleActionInterface* actions = card->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), "Duplicate", "Delete"}));
    actions->doAction("Delete");
    ASSERT_TRUE(model->styleToDelete());
    EXPECT_EQ(model->styleToDelete()->name(), "Delta");
    model->cancelDelete();
    actions->doAction("Duplicate");
    settle();
    EXPECT_TRUE(shown().contains("Delta (Copy)"));

    // In selection mode: one action that ticks or unticks, and the selected state.
    model->enterSelectionMode();
    QAccessibleInterface* echo = nullptr;
    for (int i = 0; i < grid->childCount(); ++i) {
        if (grid->child(i)->text(QAccessible::Name).startsWith("Echo,"))
            echo = grid->child(i);
    }
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->actionInterface()->actionNames(), QStringList{"Select"});
    echo->actionInterface()->doAction("Select");
    EXPECT_EQ(model->selectedCount(), 1);
    EXPECT_TRUE(echo->state().selected);
    EXPECT_EQ(echo->text(QAccessible::Description),
              "Double-tap to deselect. Use Actions rotor for bulk operations.");
    EXPECT_EQ(echo->actionInterface()->actionNames(), QStringList{"Deselect"});
    // A card whose style has gone is no longer valid.
    model->exitSelectionMode();
    store->deleteStyle(byName.at("Echo"));
    settle();
    EXPECT_FALSE(echo->isValid());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray png(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(StyleCardFaviconTest, OnlySmallImagesAreDecoded) {
    EXPECT_EQ(StyleCardGrid::decodeFavicon(png(16))->size(), QSize(16, 16));
    EXPECT_TRUE(StyleCardGrid::decodeFavicon(png(256)));
    EXPECT_FALSE(StyleCardGrid::decodeFavicon(png(257)));
    EXPECT_FALSE(StyleCardGrid::decodeFavicon(QByteArray("<html>not an icon</html>")));
    EXPECT_FALSE(StyleCardGrid::decodeFavicon({}));
}

TEST_F(StylesSelectionTest, AWebSiteCardAsksForItsFaviconOnceAndShowsIt) {
    auto site = store->createStyle(QStringLiteral("Forum"), {{"web.forum.example.org", "Forum"}});
    StyleCardGrid grid;
    QStringList asked;
    grid.setFaviconSource([&](QString host) -> Task<std::optional<QByteArray>> {
        asked << host;
        co_return png(32);
    });
    grid.setStyles({site, byName.at("Echo")});
    grid.resize(900, 400);
    for (int i = 0; i < 2; ++i)
        grid.grab();
    EXPECT_EQ(asked, QStringList{"forum.example.org"});
    ASSERT_TRUE(grid.favicon("forum.example.org"));
    EXPECT_EQ(grid.favicon("forum.example.org")->size(), QSize(32, 32));
}

// Offline, or for a site without an icon, the tile shows the site's initial rather than an empty
// white square.
TEST_F(StylesSelectionTest, AWebSiteCardWithoutAFaviconShowsTheSitesInitial) {
    auto site = store->createStyle(QStringLiteral("Forum"), {{"web.forum.example.org", "Forum"}});
    StyleCardGrid grid;
    int asked = 0;
    grid.setFaviconSource([&](QString) -> Task<std::optional<QByteArray>> {
        ++asked;
        co_return std::nullopt;
    });
    grid.setStyles({site});
    grid.resize(900, 400);
    grid.grab();
    const QImage shot = grid.grab().toImage();
    EXPECT_EQ(asked, 1);
    // The tile sits at the card's bottom left, inside its 16/12 margins.
    const QRect card = grid.cardRect(0);
    const QRect inner(card.left() + 16 + 6, card.bottom() - 12 - 32 + 6, 20, 20);
    int inked = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 200)
                ++inked;
    EXPECT_GT(inked, 10) << "the tile is blank";
    QDir().mkpath(QStringLiteral(PENWICK_STYLES_SCREENS));
    shot.copy(card.adjusted(-4, -4, 4, 4))
        .save(QStringLiteral(PENWICK_STYLES_SCREENS "/offline-card.png"));
}

} // namespace
} // namespace penwick::test
