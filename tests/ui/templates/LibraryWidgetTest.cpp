// The templates screen's widgets headless: a tile's inline rename that the store cannot save
// stays open with the reason, the new-collection form keeps what was typed when the store fails,
// the search placeholder follows the content, and a card click opens its overlay.

#include "LibraryTestSupport.h"

#include "kit/DesignTokens.h"
#include "kit/PWEmptyStateView.h"
#include "kit/PWSearchField.h"
#include "kit/PWUtilityBar.h"
#include "templates/TemplatesAssembly.h"
#include "ui/templates/CollectionEditorWidget.h"
#include "ui/templates/CollectionsGalleryPage.h"
#include "ui/templates/LibraryControls.h"
#include "ui/templates/LibraryPainters.h"
#include "ui/templates/TemplateGridPage.h"
#include "ui/templates/TemplatesDestination.h"
#include "ui/templates/TemplatesScreen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <thread>

using namespace penwick;
using namespace penwick::test;

namespace {

class LibraryWidgetTest : public LibraryTest {
protected:
    LibraryWidgetTest() {
        // The screen shares the store; the fixture keeps ownership.
        m_shared = std::shared_ptr<TemplateStore>(std::shared_ptr<void>(), &store());
    }

    TemplatesScreen& show() {
        m_screen = std::make_unique<TemplatesScreen>(
            TemplatesScreenDependencies{m_shared, &m_clock, &m_defaults, &m_notifications, nullptr,
                                        [](const Template&) {}, [] { return 0.0; }});
        m_screen->resize(1100, 760);
        m_screen->show();
        settle();
        return *m_screen;
    }

    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    template <typename T> T* find(const QString& name) { return m_screen->findChild<T*>(name); }

    std::shared_ptr<TemplateStore> m_shared;
    std::unique_ptr<TemplatesScreen> m_screen;
};

TEST_F(LibraryWidgetTest, ARenameThatCannotBeSavedStaysOpenWithTheReason) {
    auto work = collection(QStringLiteral("Work"));
    TemplatesScreen& screen = show();
    // "Edit" from the selection bar starts the tile's rename.
    screen.model().selectCollections();
    store().categorySelection().toggle(work->persistentModelID());
    settle();
    for (auto& action : screen.model().selectionActions()) {
        if (action.label == QStringLiteral("Edit")) {
            action.handler();
        }
    }
    settle();
    auto* field = find<QLineEdit>(QStringLiteral("collectionTile_Work_field_name"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("Work"));
    EXPECT_FALSE(screen.model().editTrigger()) << "the tile took the request";

    // The disk refuses the write: Return keeps the editor open and says why.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Day job"));
    m_container->database().exec(
        QStringLiteral("CREATE TRIGGER fail_update BEFORE UPDATE ON \"TemplateCategory\" BEGIN "
                       "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    auto* error = find<QLabel>(QStringLiteral("collectionEditor_error"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("Day job"));
    EXPECT_TRUE(error->isVisible());
    ASSERT_TRUE(store().saveError());
    EXPECT_EQ(error->text(), *store().saveError());

    // Escape cancels it.
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(field->isVisible());
}

TEST_F(LibraryWidgetTest, TheNewCollectionFormKeepsItsInputWhenTheStoreFails) {
    TemplatesScreen& screen = show();
    CollectionsGalleryPage* gallery = screen.gallery();
    ASSERT_TRUE(gallery);
    // The form is made when it is first asked for: the gallery's first screen has none.
    EXPECT_TRUE(gallery->findChildren<CollectionEditorWidget*>().isEmpty());
    const int newRow = int(gallery->shown().size()) + 1;
    gallery->grid()->onClick(newRow, QPoint(10, 10));
    settle();
    EXPECT_EQ(gallery->findChildren<CollectionEditorWidget*>().size(), 1);
    auto* field = find<QLineEdit>(QStringLiteral("newCollectionTile_field_name"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    QTest::keyClicks(field, QStringLiteral("Later"));
    m_container->database().exec(
        QStringLiteral("CREATE TRIGGER fail_insert BEFORE INSERT ON \"TemplateCategory\" BEGIN "
                       "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("Later"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("collectionEditor_error"))->isVisible());

    // Once the disk takes it again, Create adds it and the tile is at rest.
    m_container->database().exec(QStringLiteral("DROP TRIGGER fail_insert"));
    store().fetchCategories();
    settle();
    gallery->grid()->onClick(int(gallery->shown().size()) + 1, QPoint(10, 10));
    settle();
    field = find<QLineEdit>(QStringLiteral("newCollectionTile_field_name"));
    QTest::keyClicks(field, QStringLiteral("  Follow ups "));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(names(store().categories()).contains(QStringLiteral("Follow ups")));
}

TEST_F(LibraryWidgetTest, PlaceholderAndCardOverlayFollowTheContent) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("Hello")});
    TemplatesScreen& screen = show();
    EXPECT_EQ(screen.utilityBar()->searchField()->placeholder(),
              QStringLiteral("Search all templates\u2026"));
    // The keyboard opens the current tile as a click does.
    LibraryGridView* tiles = screen.gallery()->grid();
    tiles->setCurrentIndex(tiles->model()->index(1, 0));
    QTest::keyClick(tiles, Qt::Key_Return);
    settle();
    ASSERT_TRUE(screen.templateGrid());
    EXPECT_EQ(screen.utilityBar()->searchField()->placeholder(),
              QStringLiteral("Search in Work\u2026"));
    TemplateGridPage* page = screen.templateGrid();
    ASSERT_EQ(page->shown().size(), 1u);
    page->grid()->onClick(0, QPoint(20, 20));
    EXPECT_TRUE(page->model().isOverlayOpen(*page->shown()[0]));
    // Escape on the screen closes the overlay first.
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_FALSE(page->model().overlayId());

    // A press elsewhere in the window closes it and still reaches its target.
    page->grid()->onClick(0, QPoint(20, 20));
    ASSERT_TRUE(page->model().overlayId());
    QLineEdit* search = screen.utilityBar()->searchField()->lineEdit();
    QTest::mouseClick(search, Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->model().overlayId());
    EXPECT_TRUE(search->hasFocus() || !QApplication::activeWindow());
}

// Over a store that has not read its templates yet (the program's start), the gallery and an
// open collection show the screen's chrome and that they are loading, never an empty library,
// until the lists come.
TEST_F(LibraryWidgetTest, WhileTheListsLoadTheScreenSaysSoAndNeverThatTheLibraryIsEmpty) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("Hello")});
    m_shared = std::make_shared<TemplateStore>(context(), std::nullopt, m_defaults, m_notifications,
                                               TemplateStore::ListTiming::onFirstRead);
    const auto loadingShown = [this] {
        for (const auto* loading : m_screen->findChildren<LibraryLoadingView*>()) {
            if (loading->isVisible())
                return true;
        }
        return false;
    };
    const auto emptyStateShown = [this] {
        for (const auto* empty : m_screen->findChildren<PWEmptyStateView*>()) {
            if (empty->isVisible())
                return true;
        }
        return false;
    };
    TemplatesScreen& screen = show();
    ASSERT_TRUE(screen.gallery());
    EXPECT_TRUE(screen.utilityBar()->isVisible());
    EXPECT_TRUE(loadingShown());
    EXPECT_FALSE(screen.gallery()->grid()->isVisible());
    EXPECT_FALSE(m_shared->listsComputed()) << "the screen itself reads no list while loading";

    // A collection left open last time opens on its loading state too.
    m_shared->setSelectedCategory(m_shared->categories().front());
    settle();
    ASSERT_TRUE(screen.templateGrid());
    EXPECT_TRUE(loadingShown());
    EXPECT_FALSE(emptyStateShown()) << "not \"Create your first template\" while loading";
    EXPECT_FALSE(m_shared->listsComputed());

    // So do the favourites.
    m_shared->setSelectedCategory(nullptr);
    m_shared->setShowFavoritesOnly(true);
    settle();
    ASSERT_TRUE(screen.templateGrid());
    EXPECT_EQ(screen.templateGrid()->model().mode(), TemplateGridModel::Mode::favorites);
    EXPECT_TRUE(loadingShown());
    EXPECT_FALSE(emptyStateShown());
    EXPECT_FALSE(m_shared->listsComputed());
    m_shared->setShowFavoritesOnly(false);
    m_shared->setSelectedCategory(m_shared->categories().front());
    settle();

    m_shared->computeLists();
    settle();
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(emptyStateShown());
    EXPECT_EQ(titles(screen.templateGrid()->shown()), QStringList{QStringLiteral("Hello")});

    m_shared->setSelectedCategory(nullptr);
    settle();
    ASSERT_TRUE(screen.gallery());
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(screen.gallery()->grid()->isVisible());
    EXPECT_EQ(names(screen.gallery()->shown()), QStringList{QStringLiteral("Work")});
    (void)work;
}

// A library whose lists are in when it is built (a signed-in start) shows its tiles and makes no
// loading state it would never show.
TEST_F(LibraryWidgetTest, ALibraryWhoseListsAreInMakesNoLoadingState) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("Hello")});
    m_shared->computeLists();
    TemplatesScreen& screen = show();
    ASSERT_TRUE(screen.gallery());
    EXPECT_TRUE(screen.gallery()->grid()->isVisible());
    EXPECT_EQ(names(screen.gallery()->shown()), QStringList{QStringLiteral("Work")});
    EXPECT_EQ(screen.gallery()->loadingView(), nullptr);
    (void)work;
}

// Paint events of one widget, while installed.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The lists arriving while the window has a repaint pending (the start's sign-in screen giving
// way to the library): the tiles are laid out and drawn in that one repaint, not drawn again
// after it.
TEST_F(LibraryWidgetTest, TheTilesThatReplaceTheLoadingStateAreDrawnOnce) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("Hello")});
    m_shared = std::make_shared<TemplateStore>(context(), std::nullopt, m_defaults, m_notifications,
                                               TemplateStore::ListTiming::onFirstRead);
    TemplatesScreen& screen = show();
    ASSERT_TRUE(screen.gallery());
    QWidget* tiles = screen.gallery()->grid()->viewport();
    PaintCounter counter;
    tiles->installEventFilter(&counter);
    screen.update();
    m_shared->computeLists();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(screen.gallery()->grid()->isVisible());
    EXPECT_EQ(names(screen.gallery()->shown()), QStringList{QStringLiteral("Work")});
    EXPECT_EQ(counter.paints, 1);
    tiles->removeEventFilter(&counter);
    (void)work;
}

// A collection left open, its lists arriving while the window has a repaint pending: its cards
// are laid out and drawn in that one repaint, and the loading state is not drawn again.
TEST_F(LibraryWidgetTest, TheCardsThatReplaceAnOpenCollectionsLoadingStateAreDrawnOnce) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("Hello"), QStringLiteral("Hi")});
    m_shared = std::make_shared<TemplateStore>(context(), std::nullopt, m_defaults, m_notifications,
                                               TemplateStore::ListTiming::onFirstRead);
    m_shared->setSelectedCategory(m_shared->categories().front());
    TemplatesScreen& screen = show();
    ASSERT_TRUE(screen.templateGrid());
    ASSERT_FALSE(m_shared->listsComputed());
    LibraryLoadingView* loading = screen.templateGrid()->findChild<LibraryLoadingView*>();
    ASSERT_TRUE(loading && loading->isVisible());
    QWidget* cards = screen.templateGrid()->grid()->viewport();
    PaintCounter windowPaints;
    PaintCounter cardPaints;
    PaintCounter loadingPaints;
    screen.installEventFilter(&windowPaints);
    cards->installEventFilter(&cardPaints);
    loading->installEventFilter(&loadingPaints);
    screen.update();
    m_shared->computeLists();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(screen.templateGrid()->grid()->isVisible());
    EXPECT_EQ(titles(screen.templateGrid()->shown()),
              (QStringList{QStringLiteral("Hello"), QStringLiteral("Hi")}));
    EXPECT_EQ(windowPaints.paints, 1) << "the header's new count laid out before the paint too";
    EXPECT_EQ(cardPaints.paints, 1);
    EXPECT_EQ(loadingPaints.paints, 0);
    screen.removeEventFilter(&windowPaints);
    cards->removeEventFilter(&cardPaints);
    loading->removeEventFilter(&loadingPaints);
    (void)work;
}

// Each key typed into the library's search with a grid open asks the store for the grid's list
// once: the cards, the header, the empty state and the selection bar read that one answer.
TEST_F(LibraryWidgetTest, EachKeyTypedAsksTheStoreForTheGridsListOnce) {
    auto work =
        collection(QStringLiteral("Work"),
                   {QStringLiteral("Alpha"), QStringLiteral("Alpine"), QStringLiteral("Beta")});
    store().bulkPinTemplates({titled(*work, QStringLiteral("Alpha"))->persistentModelID(),
                              titled(*work, QStringLiteral("Alpine"))->persistentModelID(),
                              titled(*work, QStringLiteral("Beta"))->persistentModelID()});
    struct Case {
        const char* name;
        bool favorites;
        bool selecting;
    };
    for (const Case& c :
         {Case{"collection", false, false}, Case{"collection, selecting", false, true},
          Case{"favourites", true, false}, Case{"favourites, selecting", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.favorites) {
            store().setShowFavoritesOnly(true);
        } else {
            store().setSelectedCategory(work);
        }
        TemplatesScreen& screen = show();
        TemplateGridPage* page = screen.templateGrid();
        ASSERT_TRUE(page);
        if (c.selecting) {
            page->model().enterSelectionMode();
            store().selection().toggle(titled(*work, QStringLiteral("Alpha"))->persistentModelID());
            settle();
        }
        QLineEdit* search = screen.utilityBar()->searchField()->lineEdit();
        search->setFocus();
        for (const char* key : {"A", "l", "p"}) {
            const quint64 before = page->model().storeReads();
            QTest::keyClicks(search, QString::fromLatin1(key));
            settle();
            EXPECT_EQ(page->model().storeReads() - before, 1u) << "key " << key;
        }
        EXPECT_EQ(titles(page->shown()),
                  (QStringList{QStringLiteral("Alpha"), QStringLiteral("Alpine")}));
        if (c.selecting) {
            EXPECT_EQ(page->model().selectedCount(), 1);
            store().selection().exitSelectionMode();
        }
        store().setSearchText(QString());
        store().setShowFavoritesOnly(false);
        store().setSelectedCategory(nullptr);
        settle();
    }
}

// The destination the main window shows: the screen over the workspace manager's store, which
// starts with the seeded library.
TEST(TemplatesDestinationTest, ShowsTheCurrentWorkspacesLibrary) {
    VirtualScheduler clock;
    UserDefaults defaults;
    NotificationCenter notifications;
    TemplatesAssembly assembly(clock, defaults, notifications);
    WorkspaceManager workspaces(
        OpenedStore{std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                     ModelConfiguration::inMemory()),
                    true},
        assembly.storeFactory(), defaults);
    TemplatesDestination destination({&workspaces, &clock, &defaults, &notifications, nullptr});
    destination.resize(1100, 760);
    destination.show();
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    ASSERT_TRUE(destination.screen());
    ASSERT_TRUE(destination.screen()->gallery());
    QStringList shown;
    for (const auto& category : destination.screen()->gallery()->shown()) {
        shown << category->name();
    }
    EXPECT_EQ(shown, (QStringList{"Greetings", "Follow-ups", "General", "Meetings"}));
    EXPECT_EQ(&destination.screen()->model().store(),
              TemplatesAssembly::currentStore(workspaces).get());
}

} // namespace

// A card's frame comes from a copy drawn once per look and size: it must land on the pixels
// drawing it afresh gives, wherever within a pixel the card starts, and be drawn only once.
TEST(LibraryCardFrameTest, TheKeptCopyDrawsTheSamePixelsAsDrawingAfresh) {
    const auto render = [](const QPointF& at, bool kept) {
        QImage image(QSize(340, 200), QImage::Format_RGB32);
        image.fill(QColor(0xF5, 0xF5, 0xF7));
        QPainter painter(&image);
        painter.translate(3, 2); // as a grid's item is placed in its viewport
        const QRectF card(at, QSizeF(282, 132));
        if (kept)
            LibraryPainters::paintCardFrame(painter, card, 14, Tokens::borderHairline(), 1);
        else
            LibraryPainters::paintCardFrameDirectly(painter, card, 14, Tokens::borderHairline(), 1);
        return image;
    };
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                largest =
                    std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
            }
        }
        return largest;
    };
    for (const QPointF at : {QPointF(20, 20), QPointF(20.5, 20), QPointF(20.25, 19.5)}) {
        const QImage afresh = render(at, false);
        // The copy composes the same layers first: at most a rounding step apart.
        EXPECT_LE(largestDifference(render(at, true), afresh), 2) << at.x() << "," << at.y();
        EXPECT_LE(largestDifference(render(at, true), afresh), 2) << "from the cache";
    }
    // A shadow that the copy cut off would show here: the frame's whole extent differs from
    // the backdrop, and the copy's too.
    EXPECT_NE(render(QPointF(20, 20), true), render(QPointF(20, 40), true));
}

// A copy made on a worker ahead of the first paint is the very one that paint asks for, at
// whatever pixel ratio and position within a pixel, and draws the frame the paint would draw.
TEST(LibraryCardFrameTest, ACopyMadeAheadOnAWorkerIsTheOneAPaintAsksFor) {
    const QColor border(0x12, 0x34, 0x56);
    const QSizeF size(263, 129);
    const auto paint = [&](const QPointF& at, qreal ratio, bool kept) {
        QImage image(QSize(340, 200) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(0xF5, 0xF5, 0xF7));
        QPainter painter(&image);
        painter.translate(3, 2); // as a grid's item is placed in its viewport
        if (kept)
            LibraryPainters::paintCardFrame(painter, QRectF(at, size), 14, border, 2);
        else
            LibraryPainters::paintCardFrameDirectly(painter, QRectF(at, size), 14, border, 2);
        return image;
    };
    const struct {
        QPointF at;
        qreal ratio;
        QPointF fraction;
    } cases[] = {
        {QPointF(20, 20), 1, QPointF(0, 0)},
        {QPointF(20.25, 19.5), 1, QPointF(0.25, 0.5)},
        {QPointF(20.5, 20), 2, QPointF(0.5, 0)},
    };
    for (const auto& c : cases) {
        const LibraryPainters::CardFrameCopy ahead{size, 14, border.rgba(), 2, c.fraction, c.ratio};
        std::thread([&] { LibraryPainters::prerenderCardFrames({ahead}); }).join();
        EXPECT_FALSE(LibraryPainters::cardFramesMade().contains(ahead)) << "listed once drawn";
        const QImage kept = paint(c.at, c.ratio, true);
        ASSERT_FALSE(LibraryPainters::cardFramesMade().isEmpty());
        EXPECT_EQ(LibraryPainters::cardFramesMade().last(), ahead) << c.at.x() << "," << c.ratio;
        const QImage afresh = paint(c.at, c.ratio, false);
        int largest = 0;
        for (int y = 0; y < kept.height(); ++y) {
            for (int x = 0; x < kept.width(); ++x) {
                const QRgb p = kept.pixel(x, y), q = afresh.pixel(x, y);
                largest =
                    std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
            }
        }
        EXPECT_LE(largest, 2) << c.at.x() << "," << c.ratio;
    }
}

TEST(LibraryCardFrameTest, TheListOfCopiesReadsBackAndRefusesWhatIsNotASaneCopy) {
    const QList<LibraryPainters::CardFrameCopy> copies = {
        {QSizeF(280, 132), 14, 0xffdddde1, 1, QPointF(0, 0), 1},
        {QSizeF(263.5, 165), 12, 0xff34c759, 2, QPointF(0.25, 0.75), 1.5},
    };
    EXPECT_EQ(LibraryPainters::decodeCardFrames(LibraryPainters::encodeCardFrames(copies)), copies);
    const char* refused[] = {
        "0 132 14 ffdddde1 1 0 0 1",      // empty
        "280 9000 14 ffdddde1 1 0 0 1",   // far too large
        "280 132 14 ffdddde1 1 1 0 1",    // a whole pixel is no fraction
        "280 132 14 ffdddde1 1 -0.5 0 1", // nor less than none
        "280 132 14 ffdddde1 1 0 0 64",   // no such pixel ratio
        "280 132 14 zz 1 0 0 1",          // no colour
        "280 132 nan ffdddde1 1 0 0 1",   // no corner
        "280 132 14 ffdddde1 1 0 0",      // cut short
        "280 132 14 ffdddde1 1 0 0 1 1",  // something more
    };
    for (const char* line : refused) {
        EXPECT_TRUE(LibraryPainters::decodeCardFrames(QByteArray(line) + '\n').isEmpty()) << line;
    }
    EXPECT_EQ(LibraryPainters::decodeCardFrames("garbage\n280 132 14 ffdddde1 1 0 0 1").size(), 1);
}
