#include "kit/PWContextMenuPanel.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWRightClickOverlay.h"
#include "kit/PWShortcutRecorder.h"
#include "kit/PWSortButton.h"
#include "kit/PWToggle.h"
#include "kit/PWWindowDragArea.h"
#include "kit/gallery/KitGallery.h"
#include "kit/video/PWLoopingVideoView.h"
#include "kit/video/PWShowcaseView.h"

#include "foundation/UserDefaults.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "support/CrossAppTestUtil.h"
#include "support/X11Pointer.h"
#include "support/X11TestUtil.h"
#include "support/X11WindowManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProperty>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::clickAt;
using penwick::test::clickOn;
using penwick::test::waitUntil;
using penwick::test::xdotool;

namespace {

// Where the X server has a window's inside, a window manager's frame left out; null while it has
// none.
QPoint serverPosition(QWidget* window) {
    return test::serverGeometry(quint32(window->winId())).topLeft();
}

PWContextMenuPanel& menus() {
    return PWContextMenuPanel::shared();
}

bool menuIsUp() {
    return menus().isWatching() && menus().panel() && menus().panel()->isVisible();
}

// Leaves no menu up for the next test.
void closeMenus() {
    menus().close();
    waitUntil([] { return menus().panel() == nullptr; }, 3000);
}

// A window with a focused line edit and a sort button, away from where the other X client opens.
class MenuOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new QLineEdit;
        sort =
            new PWSortButton(QStringLiteral("Most Used"), QStringLiteral("Sort templates"), [this] {
                return QList<QWidget*>{
                    new PWPopoverMenuRow(QStringLiteral("A → Z"),
                                         [this] {
                                             ++chosen;
                                             menus().close();
                                         }),
                    new PWPopoverMenuRow(QStringLiteral("Most Used"), {}, {.isSelected = true}),
                };
            });
        layout->addWidget(edit);
        layout->addWidget(sort, 0, Qt::AlignLeft);
        layout->addStretch();
        window->setGeometry(700, 300, 360, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
        ASSERT_TRUE(waitUntil([this] { return edit->hasFocus(); }));
    }
    void TearDown() override {
        closeMenus();
        window.reset();
    }

    QPoint expectedMenuTopLeft() const { return sort->mapToGlobal(QPoint(0, sort->height())); }

    bool openMenuWithAClick() {
        clickOn(sort);
        return waitUntil(menuIsUp);
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* edit = nullptr;
    PWSortButton* sort = nullptr;
    int chosen = 0;
};

TEST_F(MenuOnX11, AClickOnTheSortButtonOpensTheMenuUnderItAndTheFocusStays) {
    ASSERT_TRUE(openMenuWithAClick());
    QWidget* menu = menus().panel();
    const QPoint expected = expectedMenuTopLeft();
    ASSERT_TRUE(waitUntil([&] { return !serverPosition(menu).isNull(); }));
    const QPoint onServer = serverPosition(menu);
    EXPECT_NEAR(onServer.y(), expected.y(), 1);
    EXPECT_NEAR(onServer.x(), expected.x(), 1);
    EXPECT_EQ(menu->accessibleName(), "Sort templates");
    // For a person looking at the kit: PENWICK_KIT_SHOTS names a folder for a picture of the
    // screen with the menu open.
    if (const QString shots = qEnvironmentVariable("PENWICK_KIT_SHOTS"); !shots.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/menu-open.png");
    // The menu never takes the keyboard: the window and its field keep it.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    EXPECT_TRUE(edit->hasFocus());

    // A row's action runs and closes the menu.
    clickOn(menu->findChild<PWPopoverMenuRow*>(PWPopoverMenuRow::identifierFor("A → Z")));
    EXPECT_TRUE(waitUntil([] { return !menus().isWatching(); }));
    EXPECT_EQ(chosen, 1);
}

TEST_F(MenuOnX11, AfterTheWindowMovesTheMenuStillOpensUnderTheButton) {
    ASSERT_TRUE(openMenuWithAClick());
    closeMenus();
    // Moved as a window manager or the user would. The window's inside goes where xdotool asks;
    // pos() is where a window manager's frame around it is.
    xdotool({QStringLiteral("windowmove"), QString::number(window->winId()), QStringLiteral("200"),
             QStringLiteral("500")});
    ASSERT_TRUE(waitUntil([&] { return window->geometry().topLeft() == QPoint(200, 500); }));
    ASSERT_TRUE(openMenuWithAClick());
    const QPoint expected = expectedMenuTopLeft();
    EXPECT_LT(expected.x(), 400);
    ASSERT_TRUE(waitUntil([&] { return !serverPosition(menus().panel()).isNull(); }));
    const QPoint onServer = serverPosition(menus().panel());
    EXPECT_NEAR(onServer.y(), expected.y(), 1);
    EXPECT_NEAR(onServer.x(), expected.x(), 1);
}

TEST_F(MenuOnX11, APressOnTheOpeningButtonReopensTheMenu) {
    ASSERT_TRUE(openMenuWithAClick());
    const QPointer<QWidget> first = menus().panel();
    clickOn(sort);
    ASSERT_TRUE(waitUntil([&] { return menuIsUp() && menus().panel() != first; }));
    // The press closed the first, the click opened a second, which stays up once the first has
    // faded out and gone.
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_TRUE(menuIsUp());
}

TEST_F(MenuOnX11, AClickInAnotherXClientClosesIt) {
    test::OtherApplication other(QStringLiteral(PENWICK_TEXT_FIELD_HELPER),
                                 {QStringLiteral("--line")});
    ASSERT_TRUE(other.isRunning());
    ASSERT_NE(other.windowId(), 0u);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(openMenuWithAClick());
    // The helper's field lies at 100,100 and is 420 by 40.
    clickAt(QPoint(300, 120));
    EXPECT_TRUE(waitUntil([] { return !menus().isWatching(); }, 5000));
    EXPECT_TRUE(waitUntil([] { return menus().panel() == nullptr; }, 3000));
}

TEST_F(MenuOnX11, EscapeClosesItWhileTheFieldKeepsFocusAndOtherKeys) {
    QShortcut escape(QKeySequence(Qt::Key_Escape), window.get());
    QSignalSpy escapeShortcut(&escape, &QShortcut::activated);
    ASSERT_TRUE(openMenuWithAClick());
    xdotool({QStringLiteral("type"), QStringLiteral("ab")});
    ASSERT_TRUE(waitUntil([&] { return edit->text() == QStringLiteral("ab"); }));
    EXPECT_TRUE(menuIsUp());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([] { return !menus().isWatching(); }));
    EXPECT_TRUE(edit->hasFocus());
    xdotool({QStringLiteral("type"), QStringLiteral("c")});
    EXPECT_TRUE(waitUntil([&] { return edit->text() == QStringLiteral("abc"); }));
    EXPECT_EQ(escapeShortcut.count(), 0);
}

TEST_F(MenuOnX11, ARightClickOnACardOpensItsMenuAtThePointer) {
    auto* card = new QLineEdit(QStringLiteral("card"), window.get());
    // Near the window's left edge, where the menu has room to hang from the pointer inside it.
    card->setGeometry(20, 120, 120, 40);
    card->show();
    int rightClicks = 0;
    PWRightClickOverlay::install(card, [&] {
        ++rightClicks;
        menus().show(QStringLiteral("Template actions"), std::nullopt, [] {
            return QList<QWidget*>{new PWPopoverMenuRow(QStringLiteral("Rename"), {})};
        });
    });
    const QPoint pointer = card->mapToGlobal(QPoint(30, 20));
    clickAt(pointer, 3);
    ASSERT_TRUE(waitUntil(menuIsUp));
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(menus().panel()->pos(), pointer);
    EXPECT_EQ(menus().panel()->accessibleName(), "Template actions");
    // No context menu of the field's own opened.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    PWRightClickOverlay::remove(card);
}

TEST(DragAreaOnX11, APressAndDragMovesTheWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* area = new PWWindowDragArea;
    layout->addWidget(area);
    window.setGeometry(400, 400, 200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = area->mapToGlobal(area->rect().center());
    const QPoint before = window.pos();
    xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 5; ++step)
        xdotool({QStringLiteral("mousemove"), QString::number(start.x() + 20 * step),
                 QString::number(start.y() + 10 * step)});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return window.pos() == before + QPoint(100, 50); }))
        << window.pos().x() << "," << window.pos().y();
}

// The recorder with a hotkey manager over an in-memory grabber: real keys reach the recorder
// through the X server.
TEST(RecorderOnX11, RecordsCtrlAltKAndAnotherFieldTakingFocusEndsTheNextRecording) {
    UserDefaults defaults;
    PWHotkeyStore store(defaults);
    InMemoryKeyGrabber grabber;
    PWHotkeyManager manager(store, grabber);
    int fired = 0;
    manager.setHandler(PWHotkeyAction::toggleHelperWick, [&]() -> Task<void> {
        ++fired;
        co_return;
    });
    manager.start();
    const KeyChord hotkey{VirtualKey::Space, InputModifier::Option};

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* recorder = new PWShortcutRecorder;
    auto* other = new QLineEdit;
    layout->addWidget(recorder);
    layout->addWidget(other);
    recorder->setHotkeyAction(PWHotkeyActions::rawValue(PWHotkeyAction::toggleHelperWick));
    recorder->setHotkeyManager(&manager);
    std::optional<PWKeyCombo> recorded;
    recorder->setOnComboChanged([&](const std::optional<PWKeyCombo>& combo) { recorded = combo; });
    window.setGeometry(700, 300, 300, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    clickOn(recorder);
    ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
    EXPECT_FALSE(grabber.press(hotkey));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); }));
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(*recorded, (PWKeyCombo{VirtualKey::K, PWKeyCombo::Command | PWKeyCombo::Option}));
    EXPECT_EQ(recorder->displayedText(), "Ctrl+Alt+K");
    EXPECT_TRUE(grabber.press(hotkey));
    EXPECT_EQ(fired, 1);

    clickOn(recorder);
    ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
    EXPECT_FALSE(grabber.press(hotkey));
    clickOn(other);
    ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); }));
    EXPECT_TRUE(grabber.press(hotkey));
    EXPECT_EQ(fired, 2);
    xdotool({QStringLiteral("type"), QStringLiteral("ok")});
    EXPECT_TRUE(waitUntil([&] { return other->text() == QStringLiteral("ok"); }));
}

// Shows `window` at a place away from other X clients and makes it the active window.
void showActive(QWidget& window, QRect geometry) {
    window.setGeometry(geometry);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(ToggleOnX11, AClickAndSpaceEachFlipTheBindingOnce) {
    QProperty<bool> on(false);
    int writes = 0;
    const QPropertyNotifier counter = on.addNotifier([&] { ++writes; });
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* toggle = new PWToggle(on, QStringLiteral("Launch at login"));
    layout->addWidget(toggle, 0, Qt::AlignCenter);
    showActive(window, QRect(700, 300, 200, 120));

    clickOn(toggle);
    ASSERT_TRUE(waitUntil([&] { return writes >= 1; }));
    QCoreApplication::processEvents(); // a second, wrong write would have come with the click
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(on.value());

    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return toggle->hasFocus(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    ASSERT_TRUE(waitUntil([&] { return writes >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 2);
    EXPECT_FALSE(on.value());
}

TEST(ShowcaseOnX11, ArrowsPageAndEscapeCallsOnExitWithoutAClickFirst) {
    QList<PWShowcaseItem> pages;
    for (int i = 0; i < 3; ++i) {
        PWShowcaseItem page;
        page.id = i;
        page.title = QStringLiteral("Page %1").arg(i + 1);
        pages << page;
    }
    int exits = 0;
    int completions = 0;
    PWShowcaseView card(
        pages, [&] { ++exits; }, [&] { ++completions; });
    card.move(600, 200);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    ASSERT_TRUE(waitUntil([&] { return card.hasFocus(); }));

    xdotool({QStringLiteral("key"), QStringLiteral("Right")});
    ASSERT_TRUE(waitUntil([&] { return card.activeIndex() == 1; }));
    xdotool({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Right")});
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_EQ(card.activeIndex(), 2);
    xdotool({QStringLiteral("key"), QStringLiteral("Left")});
    ASSERT_TRUE(waitUntil([&] { return card.activeIndex() == 1; }));
    EXPECT_EQ(exits, 0);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(card.activeIndex(), 1);
    EXPECT_TRUE(card.isVisible()); // the owner takes it away, not the card
}

// The gallery's one-second clip, played for real: it keeps producing frames past its end.
TEST(LoopingVideoOnX11, TheSampleClipStillPlaysAfterThreeSeconds) {
    PWLoopingVideoView view(QUrl::fromLocalFile(KitGallery::clipPath()));
    view.setGeometry(700, 300, 240, 135);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return view.framesShown() > 0; }));
    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() >= 3000; }, 5000));
    const qint64 atThreeSeconds = view.framesShown();
    EXPECT_GE(view.restarts(), 1);
    ASSERT_TRUE(waitUntil([&] { return view.framesShown() > atThreeSeconds + 5; }));
    // The picture fills the view's width, letterboxed in white.
    const QImage picture = view.grab().toImage();
    if (const QString shots = qEnvironmentVariable("PENWICK_KIT_SHOTS"); !shots.isEmpty())
        picture.save(shots + "/clip.png");
    EXPECT_NE(picture.pixelColor(120, 67), QColor(Qt::white));
}

} // namespace
