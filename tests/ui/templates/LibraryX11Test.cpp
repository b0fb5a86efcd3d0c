// The templates screen on a real display over a seeded library in a store file: the default
// collections show, typing in the search filters, a card dragged to a new place keeps its place
// after a restart (a new store over the same file), a drag released outside the grid ends, a
// rename from the right-click menu keeps the collection's colours, Escape leaves the selection
// modes in order, and Return on a delete confirmation deletes nothing. Screenshots of the
// gallery, a collection and the favourites are written beside the test for a look.

#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "kit/DesignTokens.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWMenuButton.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "kit/PWSearchField.h"
#include "kit/PWUtilityBar.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/AccessibleFocusRecorder.h"
#include "support/LibraryFileSuite.h"
#include "support/X11Pointer.h"
#include "support/X11TestUtil.h"
#include "templates/TemplateStore.h"
#include "ui/templates/CollectionsGalleryPage.h"
#include "ui/templates/LibraryGridView.h"
#include "ui/templates/TemplateGridPage.h"
#include "ui/templates/TemplatesScreen.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::clickAt;
using penwick::test::waitUntil;
using penwick::test::xdotool;

namespace {

void moveTo(QPoint global) {
    xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// Presses at the first point, moves through the others in small steps and releases at the last,
// as one xdotool run: a drag runs its own event loop until the release, so the moves cannot wait
// for the test between them.
void dragAlong(const QList<QPoint>& points) {
    QStringList args{QStringLiteral("mousemove"), QString::number(points[0].x()),
                     QString::number(points[0].y()), QStringLiteral("mousedown"),
                     QStringLiteral("1")};
    for (qsizetype p = 1; p < points.size(); ++p) {
        const QPoint from = points[p - 1];
        const QPoint to = points[p];
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            args << QStringLiteral("sleep") << QStringLiteral("0.04") << QStringLiteral("mousemove")
                 << QString::number(at.x()) << QString::number(at.y());
        }
    }
    args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup")
         << QStringLiteral("1");
    xdotool(args);
}

// The focus ring's colour.
bool isAccent(const QColor& seen) {
    const QColor accent = Tokens::accent();
    return std::abs(seen.red() - accent.red()) < 40 &&
           std::abs(seen.green() - accent.green()) < 40 &&
           std::abs(seen.blue() - accent.blue()) < 40;
}

QStringList names(const TemplateCategoryList& items) {
    QStringList out;
    for (const auto& item : items) {
        out << item->name();
    }
    return out;
}

QStringList titles(const TemplateList& items) {
    QStringList out;
    for (const auto& item : items) {
        out << item->title();
    }
    return out;
}

// The library in a store file, opened and closed like the app does at each start.
class LibraryX11Test : public test::LibraryFileSuite {
protected:
    LibraryX11Test() : LibraryFileSuite(QStringLiteral(PENWICK_LIBRARY_SHOTS)) {}

    TemplateStore& store() { return *m_store; }

    TemplatesScreen& show() {
        newLibraryWindow(m_scheduler, [this](const Template& item) { m_copied << item.title(); });
        showWindow();
        waitUntil([] { return false; }, 300);
        return *m_screen;
    }

    static void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }

    // Tab from the search field until `grid` has the keyboard.
    void tabInto(TemplatesScreen& screen, LibraryGridView* grid) {
        QLineEdit* field = screen.utilityBar()->searchField()->lineEdit();
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        for (int i = 0; i < 12 && !grid->hasFocus(); ++i) {
            key(QStringLiteral("Tab"));
            waitUntil([&] { return grid->hasFocus(); }, 200);
        }
        ASSERT_TRUE(grid->hasFocus()) << "Tab reaches the grid";
    }

    void shot(const QString& name) {
        waitUntil([] { return false; }, 200);
        m_window->grab().save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QPoint centreOf(LibraryGridView* grid, int row) {
        return grid->viewport()->mapToGlobal(grid->itemRect(row).center());
    }

    // Right-clicks at `at` and clicks the menu's row `label`.
    void chooseFromMenu(QPoint at, const QString& label) {
        moveTo(at);
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        PWContextMenuPanel& menus = PWContextMenuPanel::shared();
        // A new menu: the one before may still be fading out.
        ASSERT_TRUE(waitUntil(
            [&] { return menus.isWatching() && menus.panel() && menus.panel()->isVisible(); }));
        PWPopoverMenuRow* row = nullptr;
        for (auto* candidate : menus.panel()->findChildren<PWPopoverMenuRow*>()) {
            if (candidate->label() == label)
                row = candidate;
        }
        ASSERT_TRUE(row) << label.toStdString();
        waitUntil([] { return false; }, 250);
        clickAt(row->mapToGlobal(row->rect().center()));
    }

    // Presses Return on the confirmation that is up, as a user who takes the default does, and
    // waits for it to go.
    void pressReturnOnConfirmation() {
        QPointer<QWidget> box;
        ASSERT_TRUE(waitUntil([&] {
            box = QApplication::activeModalWidget();
            return box && box->isVisible() && box->isActiveWindow();
        })) << "no confirmation";
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(waitUntil([&] { return !box || !box->isVisible(); }));
    }

    QtScheduler m_scheduler;
    QStringList m_copied;
};

TEST_F(LibraryX11Test, ShowsTheDefaultCollectionsAndTypingFilters) {
    TemplatesScreen& screen = show();
    ASSERT_TRUE(screen.gallery());
    EXPECT_EQ(names(screen.gallery()->shown()),
              (QStringList{"Greetings", "Follow-ups", "General", "Meetings"}));
    shot(QStringLiteral("gallery"));

    QLineEdit* field = screen.utilityBar()->searchField()->lineEdit();
    clickAt(field->mapToGlobal(field->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    xdotool({QStringLiteral("type"), QStringLiteral("recap")});
    ASSERT_TRUE(waitUntil([&] {
        return screen.gallery() && names(screen.gallery()->shown()) == QStringList{"Meetings"};
    })) << names(screen.gallery()->shown()).join(',').toStdString();
    EXPECT_EQ(store().searchText(), QStringLiteral("recap"));
    shot(QStringLiteral("gallery-search"));
}

TEST_F(LibraryX11Test, ADraggedCardKeepsItsPlaceAfterARestart) {
    auto greetings = store().categories().front();
    for (const char* title : {"Dear customer", "Closing", "Apology"}) {
        TemplateContent content;
        content.body = QStringLiteral("Body of ") + QString::fromLatin1(title);
        store().addTemplate(greetings, QString::fromLatin1(title), content);
    }
    TemplatesScreen& screen = show();
    // Open the collection by clicking its tile.
    clickAt(centreOf(screen.gallery()->grid(), 1));
    ASSERT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
    TemplateGridPage* page = screen.templateGrid();
    waitUntil([] { return false; }, 300);
    const QStringList before = titles(page->shown());
    ASSERT_EQ(before.size(), 4);
    shot(QStringLiteral("collection"));

    // The first card dragged onto the third takes its place.
    dragAlong({centreOf(page->grid(), 0), centreOf(page->grid(), 2)});
    ASSERT_TRUE(waitUntil([&] { return !page->model().drag().justDropped(); }, 5000));
    EXPECT_FALSE(page->model().drag().active());
    const QStringList after = titles(page->model().visibleTemplates());
    const QStringList expected{before[1], before[2], before[0], before[3]};
    EXPECT_EQ(after, expected);

    restart();
    store().fetchCategories();
    auto again = store().categories().front();
    ASSERT_EQ(again->name(), QStringLiteral("Greetings"));
    EXPECT_EQ(titles(store().filteredTemplates(*again)), expected);
}

TEST_F(LibraryX11Test, ADraggedTileKeepsItsPlaceAndADragReleasedOutsideEnds) {
    TemplatesScreen& screen = show();
    CollectionsGalleryPage* gallery = screen.gallery();
    // Greetings (row 1) onto General (row 3).
    dragAlong({centreOf(gallery->grid(), 1), centreOf(gallery->grid(), 3)});
    ASSERT_TRUE(waitUntil([&] { return !gallery->drag().justDropped(); }, 5000));
    EXPECT_EQ(names(store().categories()),
              (QStringList{"Follow-ups", "General", "Greetings", "Meetings"}));

    // Moved over a tile, then released on the header where nothing takes drops: the drag ends
    // and the tile is drawn again.
    const QPoint outside = screen.utilityBar()->mapToGlobal(QPoint(10, 10));
    dragAlong({centreOf(gallery->grid(), 1), centreOf(gallery->grid(), 2), outside});
    ASSERT_TRUE(waitUntil([&] { return !gallery->drag().active(); }, 5000));
    EXPECT_FALSE(gallery->drag().hasChangedLocation());
    for (const auto& category : store().categories()) {
        EXPECT_FALSE(gallery->drag().isPlaceholder(category.get()))
            << category->name().toStdString();
    }
    const QStringList order = names(store().categories());

    restart();
    store().fetchCategories();
    EXPECT_EQ(names(store().categories()), order);
}

TEST_F(LibraryX11Test, RightClickEditRenamesAndKeepsTheColours) {
    TemplatesScreen& screen = show();
    CollectionsGalleryPage* gallery = screen.gallery();
    auto greetings = store().categories().front();
    const QString color = greetings->colorHex();
    const QString header = greetings->headerColorHex();

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(centreOf(gallery->grid(), 1), QStringLiteral("Edit")));
    QLineEdit* field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = screen.findChild<QLineEdit*>(QStringLiteral("collectionTile_Greetings_field_name"));
        return field && field->isVisible() && field->hasFocus();
    }));
    shot(QStringLiteral("gallery-rename"));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("Hellos")});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return greetings->name() == QStringLiteral("Hellos"); }));
    EXPECT_EQ(greetings->colorHex(), color);
    EXPECT_EQ(greetings->headerColorHex(), header);
    EXPECT_TRUE(waitUntil([&] { return !field || !field->isVisible(); }));
    PWContextMenuPanel::shared().close();
}

// The keyboard's place among the tiles shows: Tab into the gallery marks a tile, the arrows move
// the mark, and Return opens the marked tile.
TEST_F(LibraryX11Test, TheTileTheKeyboardIsOnIsMarked) {
    TemplatesScreen& screen = show();
    LibraryGridView* grid = screen.gallery()->grid();
    QLineEdit* field = screen.utilityBar()->searchField()->lineEdit();
    clickAt(field->mapToGlobal(field->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    for (int i = 0; i < 12 && !grid->hasFocus(); ++i) {
        xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        waitUntil([&] { return grid->hasFocus(); }, 200);
    }
    ASSERT_TRUE(grid->hasFocus()) << "Tab reaches the tiles";
    // The ring on the card's top edge, or its right edge (past the cell Qt repaints).
    const auto marked = [&](int row, bool rightEdge = false) {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect rect = grid->itemRect(row);
        return isAccent(rightEdge ? image.pixelColor(rect.right(), rect.center().y())
                                  : image.pixelColor(rect.center().x(), rect.top() + 1));
    };
    ASSERT_TRUE(grid->currentIndex().isValid());
    const int first = grid->currentIndex().row();
    EXPECT_TRUE(marked(first));
    xdotool({QStringLiteral("key"), QStringLiteral("Right")});
    ASSERT_TRUE(waitUntil([&] { return grid->currentIndex().row() == first + 1; }));
    EXPECT_TRUE(marked(first + 1));
    EXPECT_FALSE(marked(first));
    // What the screen shows, not a fresh drawing: no piece of the ring stays behind.
    const QImage shown = m_window->screen()->grabWindow(0).toImage();
    const QRect left = grid->itemRect(first).translated(grid->viewport()->mapToGlobal(QPoint()));
    EXPECT_FALSE(isAccent(shown.pixelColor(left.right(), left.center().y())))
        << "the ring stays on the right edge of the card the arrows left";
    EXPECT_TRUE(marked(first + 1, true));
    shot(QStringLiteral("gallery-keyboard"));
    const auto opened = screen.gallery()->shown()[std::size_t(first)];
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return store().selectedCategory() == opened; }));
}

// What a screen reader hears while the keys move over the tiles: each tile the arrows reach, by
// its label, and reading the tree finds that tile, not the list, as the focus; while another
// window has the keyboard no tile is focused. Shift+F10 opens the right-click menu under the
// keyboard's tile, whose rows are told, and Escape tells the tile again.
TEST_F(LibraryX11Test, TheFocusFollowsTheKeysOverTheTilesAndIntoTheirMenu) {
    test::AccessibleFocusRecorder told;
    ASSERT_TRUE(told.isActive()) << "no accessibility bus";
    TemplatesScreen& screen = show();
    LibraryGridView* grid = screen.gallery()->grid();
    ASSERT_NO_FATAL_FAILURE(tabInto(screen, grid));
    EXPECT_TRUE(waitUntil([&] { return told.lastName().startsWith("Favorite Templates"); }))
        << told.names().join(u'|').toStdString();
    key(QStringLiteral("Right"));
    ASSERT_TRUE(waitUntil([&] {
        return told.lastName() == QStringLiteral("Greetings, 1 template");
    })) << told.names().join(u'|').toStdString();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->state().focused) << "the list, not the tile, said it has the focus";
    ASSERT_TRUE(list->focusChild());
    EXPECT_EQ(list->focusChild()->text(QAccessible::Name).toStdString(), "Greetings, 1 template");
    EXPECT_EQ(list->focusChild()->role(), QAccessible::ListItem);
    EXPECT_TRUE(list->focusChild()->state().focused);

    // Another window has the keyboard: nothing in the library stays focused.
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    elsewhere.setFocus();
    EXPECT_FALSE(list->focusChild());
    for (int i = 0; i < list->childCount(); ++i)
        EXPECT_FALSE(list->child(i)->state().focused) << i;
    elsewhere.hide();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    ASSERT_TRUE(waitUntil([&] { return grid->hasFocus(); }));

    told.clear();
    PWContextMenuPanel& menus = PWContextMenuPanel::shared();
    key(QStringLiteral("shift+F10"));
    ASSERT_TRUE(waitUntil([&] { return menus.isWatching() && menus.menu(); }));
    EXPECT_EQ(menus.menu()->menuLabel().toStdString(), "Collection actions");
    QStringList rows;
    for (PWPopoverMenuRow* row : menus.menu()->rows())
        rows << row->label();
    EXPECT_EQ(rows.join(u'|').toStdString(), "Edit|Delete");
    // Under the tile, not wherever the pointer rests.
    const QRect tile = grid->itemRect(1).translated(grid->viewport()->mapToGlobal(QPoint()));
    EXPECT_TRUE(tile.contains(menus.panel()->geometry().topLeft()));
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == QStringLiteral("Edit"); }));
    key(QStringLiteral("Down"));
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == QStringLiteral("Delete"); }));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !menus.isWatching(); }));
    EXPECT_TRUE(waitUntil([&] {
        return told.lastName() == QStringLiteral("Greetings, 1 template");
    })) << told.names().join(u'|').toStdString();
    // The Menu key opens the same menu; Return on Edit renames in place.
    key(QStringLiteral("Menu"));
    ASSERT_TRUE(waitUntil([&] { return menus.isWatching() && menus.menu(); }));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] {
        auto* field =
            screen.findChild<QLineEdit*>(QStringLiteral("collectionTile_Greetings_field_name"));
        return field && field->isVisible() && field->hasFocus();
    }));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return grid->hasFocus() && grid->currentIndex().row() == 1; }));
}

// The keyboard goes where the next step is: from the new-collection tile's form to the collection
// it made, into a collection opened with Return, and onto a card's Edit and Copy.
TEST_F(LibraryX11Test, TheKeysMakeACollectionOpenItAndReachACardsButtonsAndMenu) {
    test::AccessibleFocusRecorder told;
    ASSERT_TRUE(told.isActive()) << "no accessibility bus";
    TemplatesScreen& screen = show();
    LibraryGridView* tiles = screen.gallery()->grid();
    ASSERT_NO_FATAL_FAILURE(tabInto(screen, tiles));
    key(QStringLiteral("End"));
    ASSERT_TRUE(waitUntil([&] { return told.lastName() == QStringLiteral("New collection"); }));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] {
        return QApplication::focusWidget() &&
               QApplication::focusWidget()->objectName() == "newCollectionTile_field_name";
    }));
    EXPECT_TRUE(told.lastName() == QStringLiteral("Collection name"));
    // The form over the tile is in the tree, under the grid: a screen reader finds its field.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tiles);
    QAccessibleInterface* form = list->child(list->childCount() - 1);
    ASSERT_TRUE(form && form->object() &&
                form->object()->inherits("penwick::CollectionEditorWidget"));
    EXPECT_EQ(list->indexOfChild(form), list->childCount() - 1);
    xdotool({QStringLiteral("type"), QStringLiteral("Support")});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return names(store().categories()).contains("Support"); }));
    EXPECT_TRUE(waitUntil([&] {
        return told.lastName() == QStringLiteral("Support, 0 templates");
    })) << told.names().join(u'|').toStdString();
    EXPECT_TRUE(screen.gallery() && screen.gallery()->grid()->hasFocus());

    // Greetings opened with Return: the keyboard is on its first card.
    key(QStringLiteral("Home"));
    key(QStringLiteral("Right"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
    TemplateGridPage* page = screen.templateGrid();
    const QString card = page->shown().front()->title();
    ASSERT_TRUE(waitUntil([&] { return page->grid()->hasFocus(); }));
    EXPECT_TRUE(waitUntil([&] { return told.lastName().startsWith(card); }))
        << told.names().join(u'|').toStdString();

    // Return opens the card's buttons with the keyboard on Edit, Right goes to Copy, Return copies.
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == QStringLiteral("Edit"); }));
    key(QStringLiteral("Right"));
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == QStringLiteral("Copy"); }));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] { return m_copied == QStringList{card}; }));
    EXPECT_TRUE(waitUntil([&] { return told.lastName().startsWith(card); }))
        << "the keyboard back on the card";

    // Its right-click menu from the keyboard.
    PWContextMenuPanel& menus = PWContextMenuPanel::shared();
    key(QStringLiteral("Menu"));
    ASSERT_TRUE(waitUntil([&] { return menus.isWatching() && menus.menu(); }));
    QStringList rows;
    for (PWPopoverMenuRow* row : menus.menu()->rows())
        rows << row->label();
    EXPECT_EQ(rows.join(u'|').toStdString(), "Edit|Duplicate|Delete");
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !menus.isWatching(); }));
}

TEST_F(LibraryX11Test, EscapeLeavesTheSelectionModesInOrder) {
    TemplatesScreen& screen = show();
    shot(QStringLiteral("gallery-again"));
    store().bulkPinTemplates({store().categories()[0]->templates()[0]->persistentModelID(),
                              store().categories()[2]->templates()[0]->persistentModelID()});
    clickAt(centreOf(screen.gallery()->grid(), 0));
    ASSERT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
    waitUntil([] { return false; }, 300);
    shot(QStringLiteral("favorites"));

    store().categorySelection().setIsActive(true);
    store().selection().setIsActive(true);
    waitUntil([] { return false; }, 200);
    shot(QStringLiteral("favorites-selecting"));
    m_window->activateWindow();
    screen.setFocus();
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !store().selection().isActive(); }));
    EXPECT_TRUE(store().categorySelection().isActive());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !store().categorySelection().isActive(); }));
}

// Return on a delete confirmation keeps what it asks about: the safe button is the default, for
// a collection's and a template's right-click "Delete" and the selection bar's.
TEST_F(LibraryX11Test, ReturnOnADeleteConfirmationDeletesNothing) {
    TemplatesScreen& screen = show();
    CollectionsGalleryPage* gallery = screen.gallery();
    const QStringList collections = names(store().categories());

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(centreOf(gallery->grid(), 1), QStringLiteral("Delete")));
    ASSERT_NO_FATAL_FAILURE(pressReturnOnConfirmation());
    EXPECT_EQ(names(store().categories()), collections) << "a collection went";

    screen.model().selectCollections();
    store().categorySelection().toggle(store().categories().front()->persistentModelID());
    for (auto& action : screen.model().selectionActions()) {
        if (action.label == QStringLiteral("Delete"))
            action.handler();
    }
    ASSERT_NO_FATAL_FAILURE(pressReturnOnConfirmation());
    EXPECT_EQ(names(store().categories()), collections) << "the selected collection went";
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !store().categorySelection().isActive(); }));

    clickAt(centreOf(screen.gallery()->grid(), 1));
    ASSERT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
    TemplateGridPage* page = screen.templateGrid();
    waitUntil([] { return false; }, 300);
    const QStringList templates = titles(page->shown());
    ASSERT_FALSE(templates.isEmpty());
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(centreOf(page->grid(), 0), QStringLiteral("Delete")));
    ASSERT_NO_FATAL_FAILURE(pressReturnOnConfirmation());
    EXPECT_EQ(titles(page->model().visibleTemplates()), templates) << "a template went";

    // Its "Delete" button still deletes.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(centreOf(page->grid(), 0), QStringLiteral("Delete")));
    QPushButton* remove = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* box = QApplication::activeModalWidget();
        for (auto* button : box ? box->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (button->text() == QStringLiteral("Delete") && button->isVisible())
                remove = button;
        return remove != nullptr;
    }));
    clickAt(remove->mapToGlobal(remove->rect().center()));
    EXPECT_TRUE(waitUntil([&] {
        return titles(page->model().visibleTemplates()) == templates.mid(1);
    })) << titles(page->model().visibleTemplates()).join(',').toStdString();
}

// Every pop-over of the library opens inside the window, also from a control or a card at its
// right edge: the collections' and a collection's actions buttons and a right-click on the last
// tile of a row.
TEST_F(LibraryX11Test, PopOversStayInsideTheWindow) {
    TemplatesScreen& screen = show();
    PWContextMenuPanel& menus = PWContextMenuPanel::shared();
    const QRect window = m_window->geometry();
    auto expectInside = [&](const char* what) {
        // A new menu: the one before may still be fading out.
        ASSERT_TRUE(waitUntil([&] {
            return menus.isWatching() && menus.panel() && menus.panel()->isVisible();
        })) << what;
        waitUntil([] { return false; }, 200);
        const QRect menu = menus.panel()->frameGeometry();
        EXPECT_TRUE(window.contains(menu))
            << what << ": menu " << menu.x() << "," << menu.y() << " " << menu.width() << "x"
            << menu.height() << " in window " << window.x() << "," << window.y() << " "
            << window.width() << "x" << window.height();
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(waitUntil([&] { return !menus.isWatching(); }));
    };
    auto actionsButton = [&](const QString& label) -> QWidget* {
        for (auto* button : screen.findChildren<PWMenuButton*>())
            if (button->accessibleName() == label && button->isVisible())
                return button;
        return nullptr;
    };

    QWidget* collectionActions = actionsButton(QStringLiteral("Collection actions"));
    ASSERT_TRUE(collectionActions);
    clickAt(collectionActions->mapToGlobal(collectionActions->rect().center()));
    ASSERT_NO_FATAL_FAILURE(expectInside("collection actions"));

    // The tile that reaches furthest right.
    LibraryGridView* tiles = screen.gallery()->grid();
    QRect lastOfRow;
    for (int row = 0; row < tiles->model()->rowCount(); ++row)
        if (tiles->itemRect(row).right() > lastOfRow.right())
            lastOfRow = tiles->itemRect(row);
    moveTo(tiles->viewport()->mapToGlobal(lastOfRow.topRight() + QPoint(-8, 20)));
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_NO_FATAL_FAILURE(expectInside("right-click on a tile"));

    clickAt(centreOf(screen.gallery()->grid(), 1));
    ASSERT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
    waitUntil([] { return false; }, 300);
    QWidget* templateActions = actionsButton(QStringLiteral("Template actions"));
    ASSERT_TRUE(templateActions);
    clickAt(templateActions->mapToGlobal(templateActions->rect().center()));
    ASSERT_NO_FATAL_FAILURE(expectInside("template actions"));
}

} // namespace
