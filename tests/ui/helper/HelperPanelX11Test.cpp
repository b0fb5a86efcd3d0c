// The helper panel on a real X server with a window manager (Xvfb + openbox): another program's
// window holds the focus and a selection, the global hotkey opens the panel with that selection
// captured, the panel takes the keys, Escape gives the focus back, a chosen template lands in the
// other program's field, nothing is pasted when the hotkey was pressed over this program, and
// Reply to This drafts from a retrieved template through a loopback AI gateway and puts the
// chosen draft on the clipboard another program reads.
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/DraftReplyProcessor.h"
#include "ai/RetrievalAssembly.h"
#include "crossapp/CrossApplicationPlatform.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/Clock.h"
#include "hotkeys/PWHotkeyManager.h"
#include "logging/AnalyticsService.h"
#include "model/TemplateEmbedding.h"
#include "ui/helper/DraftReplyScreen.h"

#include "editor/core/RichTextCodec.h"
#include "foundation/QtScheduler.h"
#include "helper/HelperTestSupport.h"
#include "helper/HelperWickCoordinator.h"
#include "kit/PWToggle.h"
#include "platform/input/KeyInjector.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "support/AccessibleFocusRecorder.h"
#include "support/CrossAppTestUtil.h"
#include "support/HelperRig.h"
#include "support/X11WindowManager.h"
#include "ui/helper/CopiedToastWindow.h"
#include "ui/helper/HelperToolWidgets.h"
#include "ui/helper/HelperToolsGrid.h"
#include "ui/helper/HelperToolsHost.h"
#include "ui/helper/HelperWickHintCard.h"
#include "ui/helper/HelperWickPanel.h"
#include "ui/helper/HelperWickSearchView.h"

#include "ai/AITestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;
using test::xdotool;

namespace {

// The window with the input focus, as the X server says (not the window manager).
quint32 inputFocus() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const quint32 window = reply ? reply->focus : 0;
    std::free(reply);
    xcb_disconnect(connection);
    return window;
}

class HelperPanelX11Test : public test::HelperX11Suite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startPlatform());
        auto replies = collection("Replies", 0);
        add(replies, "Invoice reminder", {.usageCount = 3, .body = "Your invoice is attached."});
        add(replies, "Greeting", {.usageCount = 1, .body = "Hello there"});
        model = makeViewModel();
        wireCoordinator();
        startHotkeys();
    }

    bool panelHasFocus() {
        if (!panel || !panel->isVisible() || !panel->isActiveWindow())
            return false;
        const auto front = platform.frontmost->frontmost();
        return front && front->processId == QCoreApplication::applicationPid();
    }

    void openWithHotkey() {
        ASSERT_EQ(xdotool({"key", "alt+space"}), 0);
        // The selection fills the open panel in once the other program has handed it over.
        ASSERT_TRUE(waitUntil([&] {
            return panelHasFocus() && !coordinator->isShowing() && !coordinator->isCapturing();
        })) << "the panel did not open with the focus (shown "
            << (panel && panel->isVisible()) << ", active " << (panel && panel->isActiveWindow())
            << ")\n"
            << log.lines().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(panel->searchField()->hasFocus());
    }
};

TEST_F(HelperPanelX11Test, HotkeyCapturesTheSelectionTakesTheKeysAndEscapeGivesTheFocusBack) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "Invoice 42 is overdue", 0, 10));

    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    EXPECT_EQ(model->capturedText(), std::optional<QString>("Invoice 42"));
    // The focused, empty field says what typing there does.
    ASSERT_TRUE(panel->searchField()->hasFocus());
    EXPECT_EQ(panel->searchField()->placeholderText(), "Filter tools...");
    ASSERT_TRUE(coordinator->appTracker().capturedApp());
    EXPECT_EQ(coordinator->appTracker().capturedApp()->processId, helper.processId());

    // Centred on the pointer's screen, its top 45 % of the available height down.
    const QRect area = QGuiApplication::screenAt(QCursor::pos())->availableGeometry();
    const QRect frame = panel->geometry();
    EXPECT_NEAR(frame.center().x(), area.center().x(), 2);
    EXPECT_NEAR(frame.top(), area.top() + 0.45 * area.height(), 2);

    ASSERT_EQ(xdotool({"type", "--delay", "40", "inv"}), 0);
    ASSERT_TRUE(waitUntil([&] { return model->searchText() == "inv"; }))
        << model->searchText().toStdString();
    // Over a captured selection the content is the tools, not the templates.
    EXPECT_EQ(panel->searchView()->shownContent(), HelperWickContent::toolsGrid);
    // For a look at the panel as the user sees it.
    QDir().mkpath(PENWICK_HELPER_SCREENS);
    panel->grab().save(PENWICK_HELPER_SCREENS "/helper-panel-search.png");

    QElapsedTimer sinceEscape;
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    sinceEscape.start();
    const quint32 target = quint32(helper.windowId());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto front = platform.frontmost->frontmost();
            return front && front->windowId == target && inputFocus() == target;
        },
        3000));
    EXPECT_LE(sinceEscape.elapsed(), 300) << "the focus came back too late";
    EXPECT_FALSE(panel->isVisible());
    // The selection is the other program's still: nothing was typed into it.
    EXPECT_EQ(helper.ask("text"), "text Invoice 42 is overdue");
}

// Closed and opened again at once: the panel is the active window again, though the toolkit had
// not yet let go of its window's earlier focus; it takes the keys and closes when the user goes
// to another window.
TEST_F(HelperPanelX11Test, OpenedAgainRightAfterClosingThePanelTakesTheKeys) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "Invoice 42 is overdue", 0, 10));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    const quint32 target = quint32(helper.windowId());
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible() && inputFocus() == target; }, 3000));

    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    EXPECT_EQ(model->capturedText(), std::optional<QString>("Invoice 42"));
    ASSERT_EQ(xdotool({"type", "--delay", "40", "gr"}), 0);
    EXPECT_TRUE(waitUntil([&] { return model->searchText() == "gr"; }))
        << model->searchText().toStdString();
    EXPECT_EQ(helper.ask("text"), "text Invoice 42 is overdue");
    // Active as the panel it is: going to another window closes it.
    ASSERT_TRUE(test::bringToFront(*platform.frontmost, target, helper.processId()));
    EXPECT_TRUE(waitUntil([&] { return !panel->isVisible(); }, 3000));
}

// What a window looked like as it was shown, and whether it changed size after that.
class ShowWatch final : public QObject {
public:
    ShowWatch(QWidget& window, std::function<void()> atShow)
        : m_window(window), m_atShow(std::move(atShow)) {
        m_window.installEventFilter(this);
    }
    ~ShowWatch() override { m_window.removeEventFilter(this); }
    QSize sizeAtShow;
    // Resizes while shown.
    int resizesAfterShow = 0;
    // Each of those resizes, "old→new", for a failure to say what the window went through.
    QStringList resizes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Show) {
            sizeAtShow = m_window.size();
            resizesAfterShow = 0;
            resizes.clear();
            m_atShow();
        } else if (watched == &m_window && event->type() == QEvent::Resize &&
                   m_window.isVisible()) {
            ++resizesAfterShow;
            const auto* resize = static_cast<QResizeEvent*>(event);
            resizes.append(QStringLiteral("%1x%2→%3x%4 (%5)")
                               .arg(resize->oldSize().width())
                               .arg(resize->oldSize().height())
                               .arg(resize->size().width())
                               .arg(resize->size().height())
                               .arg(m_window.testAttribute(Qt::WA_Mapped) ? "mapped" : "unmapped"));
        }
        return false;
    }

private:
    QWidget& m_window;
    std::function<void()> m_atShow;
};

// Each opening is laid out before the panel is mapped, so it is painted once, at the size it
// keeps: its first frame has the templates (a selection moves it to the tools when it comes);
// after a library change made while it was hidden, the changed lists.
TEST_F(HelperPanelX11Test, EachOpeningIsMappedWithItsContentAndSizeFinal) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "Invoice 42 is overdue", 0, 10));
    // The panel is built ahead, as the program builds it once signed in.
    coordinator->prepare();
    ASSERT_TRUE(panel);
    HelperWickContent contentAtShow = HelperWickContent::templates;
    QStringList pinnedAtShow;
    // Strips that would be drawn in the first frame, those the rebuild took away included.
    int stripsAtShow = 0;
    ShowWatch watch(*panel, [&] {
        contentAtShow = panel->searchView()->shownContent();
        stripsAtShow = 0;
        for (HelperWickCardStrip* strip : panel->searchView()->strips())
            stripsAtShow += strip->isVisibleTo(panel) ? 1 : 0;
        pinnedAtShow.clear();
        if (HelperWickCardStrip* pinned = panel->searchView()->strip(HelperWickSection::pinned))
            for (int row = 0; row < pinned->count(); ++row)
                pinnedAtShow.append(pinned->cardTitle(row));
    });

    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    EXPECT_EQ(model->capturedText(), std::optional<QString>("Invoice 42"));
    EXPECT_EQ(contentAtShow, HelperWickContent::templates);
    EXPECT_EQ(panel->searchView()->shownContent(), HelperWickContent::toolsGrid);

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    const quint32 target = quint32(helper.windowId());
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible() && inputFocus() == target; }, 3000));
    // While the panel is hidden a pinned template is saved, as the editor announces it.
    add(collection("Billing", 1), "Refund issued", {.pinned = true});
    notifications.post(QString::fromLatin1(TemplateStore::kTemplateDidChange));
    ASSERT_EQ(helper.ask("select 0 0"), "ok");

    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    EXPECT_EQ(model->capturedText(), std::nullopt);
    EXPECT_EQ(contentAtShow, HelperWickContent::templates);
    EXPECT_EQ(pinnedAtShow, QStringList{"Refund issued"});
    EXPECT_EQ(stripsAtShow, 2);
    EXPECT_EQ(watch.resizesAfterShow, 0) << watch.resizes.join(", ").toStdString();
    EXPECT_EQ(panel->size(), watch.sizeAtShow);
}

// A window manager that puts every new window at the screen's corner, whatever position the
// window asks for (as openbox's Smart placement does to a window mapped without one).
class PanelPlacementX11Test : public test::WindowManagedSuite<> {
protected:
    static void SetUpTestSuite() {
        startWindowManager(R"(<applications>
  <application class="*"><position force="yes"><x>0</x><y>0</y></position></application>
</applications>
)");
    }
};

// Where the X server has the window's top-left corner.
QPoint positionOnScreen(quint32 window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    xcb_disconnect(connection);
    return at;
}

// Whether the window manager has taken the window in (it keeps WM_STATE on the windows it manages).
bool managed(quint32 window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, 8, "WM_STATE"), nullptr);
    bool has = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_ANY, 0, 2),
            nullptr);
        has = reply && xcb_get_property_value_length(reply) > 0;
        std::free(reply);
    }
    std::free(atom);
    xcb_disconnect(connection);
    return has;
}

TEST_F(PanelPlacementX11Test, APanelTheWindowManagerPutsElsewhereGoesBackToItsPlace) {
    ASSERT_TRUE(windowManager().isRunning()) << "openbox did not start";
    QtScheduler realTime;
    X11FrontmostApplication windows;
    PWFloatingPanelBase panel(
        {realTime, Log::Category::helperWick, PWFloatingPanelBase::Focus::takesFocus, &windows});
    panel.setFixedSize(400, 200);
    const QRect area = QGuiApplication::screenAt(QCursor::pos())->availableGeometry();
    const QPoint placed(area.x() + (area.width() - 400) / 2,
                        area.y() + int(std::floor(0.45 * area.height())));

    panel.controller().showCentered(0.45);
    EXPECT_TRUE(waitUntil([&] {
        return managed(quint32(panel.winId())) && panel.pos() == placed &&
               positionOnScreen(quint32(panel.winId())) == placed;
    })) << "at "
        << panel.pos().x() << "," << panel.pos().y() << ", on screen "
        << positionOnScreen(quint32(panel.winId())).x() << ","
        << positionOnScreen(quint32(panel.winId())).y();
}

TEST_F(HelperPanelX11Test, AChosenTemplateLandsInTheFieldThatWasInFront) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "Dear Ann, ", 10, 10));

    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    // Before a search: the Collections strip.
    ASSERT_TRUE(waitUntil([&] {
        HelperWickCardStrip* collections =
            panel->searchView()->strip(HelperWickSection::categories);
        return collections && collections->isVisible() && collections->count() == 1;
    }));
    QDir().mkpath(PENWICK_HELPER_SCREENS);
    panel->grab().save(PENWICK_HELPER_SCREENS "/helper-panel-browse.png");
    ASSERT_EQ(xdotool({"type", "--delay", "40", "inv"}), 0);
    ASSERT_TRUE(waitUntil([&] { return model->searchText() == "inv"; }));
    // The search shows its Results strip with the one matching card, selected.
    ASSERT_TRUE(waitUntil([&] {
        HelperWickCardStrip* results = panel->searchView()->strip(HelperWickSection::searchResults);
        return results && results->isVisible() && results->count() == 1;
    }));
    EXPECT_EQ(panel->searchView()->strip(HelperWickSection::searchResults)->cardTitle(0),
              "Invoice reminder");
    EXPECT_EQ(panel->searchView()->footerTexts(), (QStringList{"navigate", "paste", "esc close"}));
    QDir().mkpath(PENWICK_HELPER_SCREENS);
    panel->grab().save(PENWICK_HELPER_SCREENS "/helper-panel-results.png");
    ASSERT_EQ(xdotool({"key", "Return"}), 0);

    ASSERT_TRUE(waitUntil([&] {
        return helper.ask("text") == "text Dear Ann, Your invoice is "
                                     "attached.";
    })) << helper.ask("text").toStdString();
    EXPECT_FALSE(coordinator->isHandlingSelection());
    EXPECT_FALSE(panel->isVisible());
}

// The cards as a screen reader sees them over a search: the card the keys act on is selected and
// focused, lies where it is drawn, and its default action pastes it as a click does.
TEST_F(HelperPanelX11Test, AScreenReaderFindsTheSelectedCardAndItsActionPastesIt) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "Dear Ann, ", 10, 10));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    ASSERT_EQ(xdotool({"type", "--delay", "40", "gr"}), 0);
    HelperWickCardStrip* results = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        results = panel->searchView()->strip(HelperWickSection::searchResults);
        return results && results->isVisible() && results->count() == 1;
    }));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(results);
    EXPECT_EQ(list->text(QAccessible::Name), "Results");
    QAccessibleInterface* card = list->child(0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->text(QAccessible::Name), "Greeting");
    EXPECT_EQ(card->text(QAccessible::Description), "Hello there");
    EXPECT_TRUE(card->state().selected);
    EXPECT_TRUE(card->state().focused);
    EXPECT_TRUE(panel->geometry().contains(card->rect()))
        << card->rect().x() << "," << card->rect().y();
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text Dear Ann, Hello there"; }))
        << helper.ask("text").toStdString();
    EXPECT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
}

// What a screen reader hears in the panel: the search field, then the card its arrows point at
// (the card under the selection ring) and each card the arrows reach. Tab reaches the search
// scope switch, whose tabs are told with their state and chosen with Space or Return; while the
// keyboard is there no card is told or focused, and back in the field the card is told again.
TEST_F(HelperPanelX11Test, TheKeysReachTheScopeSwitchAndTheCardUnderTheRingIsTold) {
    test::AccessibleFocusRecorder told;
    ASSERT_TRUE(told.isActive()) << "no accessibility bus";
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "Dear Ann, ", 10, 10));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    const auto selectedCard = [&]() -> QString {
        for (HelperWickCardStrip* strip : panel->searchView()->strips())
            for (int row = 0; strip->isVisible() && row < strip->count(); ++row)
                if (strip->isCardSelected(row))
                    return strip->cardAccessibleName(row);
        return {};
    };
    ASSERT_FALSE(selectedCard().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == selectedCard(); }))
        << told.names().join(u'|').toStdString();
    ASSERT_EQ(xdotool({"key", "Right"}), 0);
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == selectedCard(); }));
    const QString cardBeforeTab = selectedCard();

    const auto scope = [&](const char* raw) {
        return panel->findChild<QAbstractButton*>(
            QStringLiteral("com.vantu.penwick.helper-wick.search.scope.") +
            QString::fromLatin1(raw));
    };
    ASSERT_EQ(xdotool({"key", "Tab"}), 0);
    ASSERT_TRUE(waitUntil([&] { return scope("name")->hasFocus(); }));
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == QStringLiteral("Name"); }));
    EXPECT_TRUE(told.events().last().state.checked);
    ASSERT_EQ(xdotool({"key", "Tab"}), 0);
    ASSERT_TRUE(waitUntil([&] { return scope("content")->hasFocus(); }));
    told.clear();
    ASSERT_EQ(xdotool({"key", "space"}), 0);
    EXPECT_TRUE(waitUntil([&] { return model->searchScope() == HelperWickSearchScope::content; }));
    ASSERT_EQ(xdotool({"key", "Tab"}), 0);
    ASSERT_TRUE(waitUntil([&] { return scope("all")->hasFocus(); }));
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return model->searchScope() == HelperWickSearchScope::all; }));
    EXPECT_EQ(told.names().join(u'|').toStdString(), "All")
        << "a card was told while the keyboard was on the scope switch";
    for (HelperWickCardStrip* strip : panel->searchView()->strips()) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(strip);
        for (int i = 0; list && i < list->childCount(); ++i)
            EXPECT_FALSE(list->child(i)->state().focused) << i;
    }

    // Back in the field: the field, then the card under the ring.
    ASSERT_EQ(xdotool({"key", "shift+Tab"}), 0);
    ASSERT_EQ(xdotool({"key", "shift+Tab"}), 0);
    ASSERT_EQ(xdotool({"key", "shift+Tab"}), 0);
    ASSERT_TRUE(waitUntil([&] { return panel->searchField()->hasFocus(); }));
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == selectedCard(); }))
        << told.names().join(u'|').toStdString();
    EXPECT_FALSE(cardBeforeTab.isEmpty());
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
}

// Over a selection, the tool card the arrows point at is what a screen reader hears, after the
// field, and each one the arrows reach.
TEST_F(HelperPanelX11Test, TheToolCardUnderTheRingIsToldAsTheArrowsMove) {
    test::AccessibleFocusRecorder told;
    ASSERT_TRUE(told.isActive()) << "no accessibility bus";
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "Invoice 42 is overdue", 0, 10));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    ASSERT_EQ(panel->searchView()->shownContent(), HelperWickContent::toolsGrid);
    const auto selectedTool = [&]() -> QString {
        for (HelperToolCard* card : panel->findChildren<HelperToolCard*>())
            if (card->isVisible() && card->isSelected())
                return card->accessibleName();
        return {};
    };
    if (selectedTool().isEmpty()) {
        ASSERT_EQ(xdotool({"key", "Right"}), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return !selectedTool().isEmpty(); }))
        << panel->findChildren<HelperToolCard*>().size();
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == selectedTool(); }))
        << told.names().join(u'|').toStdString();
    const QString first = selectedTool();
    ASSERT_EQ(xdotool({"key", "Right"}), 0);
    ASSERT_TRUE(waitUntil([&] { return selectedTool() != first; }));
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == selectedTool(); }))
        << told.names().join(u'|').toStdString();
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    for (HelperToolCard* card : panel->findChildren<HelperToolCard*>())
        EXPECT_FALSE(card->isKeyboardCurrent()) << "a hidden card is still the focus";
}

TEST_F(HelperPanelX11Test, OverThisProgramsOwnWindowNothingIsPasted) {
    QWidget own;
    own.setWindowTitle("Penwick main window");
    auto* field = new QLineEdit(&own);
    new QVBoxLayout(&own);
    own.layout()->addWidget(field);
    own.resize(400, 80);
    own.show();
    ASSERT_TRUE(test::bringToFront(*platform.frontmost, quint32(own.winId())));
    field->setFocus();

    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    EXPECT_FALSE(coordinator->appTracker().capturedApp()) << "this program is never remembered";
    ASSERT_EQ(xdotool({"type", "--delay", "40", "inv"}), 0);
    ASSERT_TRUE(waitUntil([&] { return model->searchText() == "inv"; }));
    ASSERT_EQ(xdotool({"key", "Return"}), 0);

    ASSERT_TRUE(waitUntil([&] { return !coordinator->isHandlingSelection(); }));
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    // Time for a stray paste to arrive, had one been posted.
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "Your invoice is attached.");
}

// A panel that never takes the focus (the hint card at the tray, here at the top-right corner):
// clicking it reaches its button and leaves the active window, the input focus and the
// selection with the program behind it.
TEST_F(HelperPanelX11Test, ClickingANoFocusPanelLeavesTheFocusWithTheTarget) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "keep this selected", 5, 9));
    const quint32 target = quint32(helper.windowId());

    TrayHintPresenter hints(realTime, [] { return QRect(); });
    int closes = 0;
    hints.showHint(HintPresenter::Hint::templates, false, {{}, [&] { ++closes; }, {}});
    ASSERT_TRUE(waitUntil([&] { return hints.card() && hints.card()->isVisible(); }));
    EXPECT_EQ(hints.card()->objectName(), "helperwick_hint_templates");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(hints.card()->geometry().right(), area.right() - 8);
    EXPECT_EQ(hints.card()->width(), HelperWickHintCard::CardWidth);
    waitUntil([] { return false; }, 200);
    QDir().mkpath(PENWICK_HELPER_SCREENS);
    hints.card()->grab().save(PENWICK_HELPER_SCREENS "/hint-card.png");

    auto* gotIt = hints.card()->findChild<QPushButton*>("helperwick_hint_templates_gotit");
    ASSERT_TRUE(gotIt);
    QString why;
    const std::optional<QPoint> centre = test::settledCentre(gotIt, &why);
    ASSERT_TRUE(centre) << "not at rest: " << why.toStdString();
    ASSERT_EQ(xdotool({"mousemove", QString::number(centre->x()), QString::number(centre->y())}),
              0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    waitUntil([] { return false; }, 200);

    const auto front = platform.frontmost->frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->windowId, target);
    EXPECT_EQ(inputFocus(), target);
    // Typing still goes to the target, replacing its selection.
    ASSERT_EQ(xdotool({"type", "X"}), 0);
    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text keep X selected"; }))
        << helper.ask("text").toStdString();
}

// The voice-dictation card: its switch turns key-tap dictation on from a click, and the program
// the user works in stays in front.
TEST_F(HelperPanelX11Test, TheDictationCardsSwitchFlipsWithoutTakingTheFocus) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "dictate here", 0, 0));
    const quint32 target = quint32(helper.windowId());

    TrayHintPresenter hints(realTime, [] { return QRect(); });
    hints.setKeysSource([] { return HintCardKeys{{"Ctrl", "Alt", "K"}, "Right Ctrl"}; });
    QList<bool> toggles;
    hints.showHint(HintPresenter::Hint::voiceDictation, false,
                   {{}, {}, [&](bool on) { toggles << on; }});
    ASSERT_TRUE(waitUntil([&] { return hints.card() && hints.card()->isVisible(); }));
    EXPECT_EQ(hints.card()->dictationKeyOpacity(), 0.55);
    EXPECT_TRUE(hints.card()->findChild<QWidget*>("helperwick_hint_voicedictation_toggle_row"));
    waitUntil([] { return false; }, 200);
    hints.card()->grab().save(PENWICK_HELPER_SCREENS "/hint-card-dictation.png");

    QWidget* toggle = hints.card()->voiceToggle();
    QString why;
    const std::optional<QPoint> centre = test::settledCentre(toggle, &why);
    ASSERT_TRUE(centre) << "not at rest: " << why.toStdString();
    ASSERT_EQ(xdotool({"mousemove", QString::number(centre->x()), QString::number(centre->y())}),
              0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(waitUntil([&] { return toggles == QList<bool>{true}; }));
    EXPECT_TRUE(hints.card()->isVoiceDictationEnabled());
    EXPECT_EQ(hints.card()->dictationKeyOpacity(), 1.0);
    waitUntil([] { return false; }, 200);
    const auto front = platform.frontmost->frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->windowId, target);
    EXPECT_EQ(inputFocus(), target);
}

TEST_F(HelperPanelX11Test, TheCopiedToastLetsClicksThroughAndLeavesTheFocusAlone) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {});
    const quint32 target = quint32(helper.windowId());
    ASSERT_NE(target, 0u);
    // The other program's field covers the screen, so the toast lies over its text.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString id = QString::number(target);
    ASSERT_EQ(xdotool({"windowsize", "--sync", id, QString::number(screen.width()),
                       QString::number(screen.height())}),
              0);
    ASSERT_EQ(xdotool({"windowmove", "--sync", id, "0", "0"}), 0);
    // One paragraph of words that wraps over the whole screen.
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << QStringLiteral("word%1").arg(i);
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, words.join(QLatin1Char(' ')), 0, 0));
    ASSERT_EQ(helper.ask("caret 0"), "ok");

    CopiedToasts toasts(realTime, [] { return false; });
    QElapsedTimer shown;
    shown.start();
    toasts.show();
    QPointer<CopiedToastWindow> toast = toasts.current();
    ASSERT_TRUE(toast);
    ASSERT_TRUE(waitUntil([&] { return toast->isVisible(); }));
    waitUntil([] { return false; }, 200);
    QDir().mkpath(PENWICK_HELPER_SCREENS);
    toast->grab().save(PENWICK_HELPER_SCREENS "/copied-toast.png");

    // A click on the toast (where the user sees it; the window manager's frame can leave Qt's
    // idea of the geometry behind) lands in the field beneath: the caret leaves the start, and
    // the focus stays with the other program.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre(area.center().x(), area.top() + int(area.height() * 0.35));
    ASSERT_EQ(xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(inputFocus(), target);
    ASSERT_EQ(xdotool({"type", "Z"}), 0);
    ASSERT_TRUE(waitUntil([&] { return helper.ask("text").contains(QLatin1Char('Z')); }));
    const QString text = helper.ask("text").mid(5);
    const qsizetype at = text.indexOf(QLatin1Char('Z'));
    EXPECT_GT(at, 200) << "the click did not move the caret: "
                       << text.left(at + 1).right(40).toStdString();
    EXPECT_TRUE(toast && toast->isVisible()) << "a click does not end the toast";

    // Gone 2 s after it showed, after its fade-out.
    ASSERT_TRUE(waitUntil([&] { return !toast || !toast->isVisible(); }, 5000));
    EXPECT_GE(shown.elapsed(), 2000);
    EXPECT_LT(shown.elapsed(), 3500);
    EXPECT_EQ(toasts.current(), nullptr);
}

} // namespace

// Reply to This over the on-device retrieval of the library and a loopback AI gateway: the
// indexer has embedded the library (one template answers the customer's message) before a test
// starts; the gateway records the templates each request carried.
class ReplyToThisX11Test : public HelperPanelX11Test {
protected:
    void SetUp() override {
        HelperPanelX11Test::SetUp();
        if (HasFatalFailure())
            return;
        add(collection("Refunds", 1), "Damaged order refund",
            {.body = "We are sorry your order arrived damaged. We have refunded the order to "
                     "your card."});
        retrieval.configureEmbeddingIndexers(context(), std::nullopt);
        ASSERT_TRUE(waitUntil(
            [&] {
                // A fresh context each look: a context keeps the first copy it read of a row,
                // so one kept across looks would never see the vectors saved after it.
                ModelContext savedView(*container);
                int embedded = 0;
                for (const auto& row : savedView.fetch<TemplateEmbedding>())
                    embedded += row->vectorNative().isEmpty() ? 0 : 1;
                return embedded >= 3;
            },
            // A sweep that fails on a busy machine is retried after the indexer's 30 s pause.
            65000))
            << "the indexer did not embed the library\n"
            << log.lines().filter(QStringLiteral("mbedd")).join(QLatin1Char('\n')).toStdString();
        ai.acceptConsent();
        coordinator->hasAcceptedAIConsent = [this] { return ai.hasAcceptedAIConsent(); };
        coordinator->makeDraftReplyProcessor = [this] {
            return retrieval.makeDraftReplyProcessor(context(), std::nullopt, ai.generator(),
                                                     nullptr);
        };
        model->setAIService(&ai);
        defaults.setValue(QStringLiteral("draftReplyLanguageMode"),
                          QStringLiteral("customerPlusSecond"));
        defaults.setValue(QStringLiteral("draftReplySecondLanguageCode"), QStringLiteral("es"));
    }
    void TearDown() override {
        HelperPanelX11Test::TearDown();
        retrieval.stopEmbeddingIndexers();
        // The stopped loops resume on the next turns and end while the scheduler is there.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Answers every draft request with `text`, recording the templates it carried.
    void answerWith(const QString& text) {
        backend.gateway.answer = [this, text](const QString&, const QJsonObject& inputs) {
            templatesSent << inputs.value("templates").toString();
            return std::optional(test::FakeTemplateGateway::generated(text));
        };
    }
    // Clicks the middle of `widget` with the pointer once its window is at rest.
    static void click(QWidget* widget) {
        QString why;
        const std::optional<QPoint> at = test::settledCentre(widget, &why);
        ASSERT_TRUE(at) << "not at rest: " << why.toStdString();
        ASSERT_EQ(xdotool({"mousemove", QString::number(at->x()), QString::number(at->y()), "click",
                           "1"}),
                  0);
    }
    // Opens the panel over the helper program with `message` selected and starts the tool.
    void startReplyToThis(OtherApplication& helper, const QString& message) {
        focusHelper(helper, message, 0, int(message.size()));
        ASSERT_NO_FATAL_FAILURE(openWithHotkey());
        ASSERT_EQ(model->capturedText(), std::optional<QString>(message))
            << log.lines().join(QLatin1Char('\n')).toStdString();
        ASSERT_NO_FATAL_FAILURE(
            click(panel->toolsHost()->grid()->card(HelperWickToolType::draftReply)));
        ASSERT_TRUE(waitUntil([&] { return screen() && screen()->isVisible(); }));
    }
    DraftReplyScreen* screen() const {
        return panel ? qobject_cast<DraftReplyScreen*>(panel->searchView()->draftReplyScreen())
                     : nullptr;
    }

    RetrievalAssembly retrieval{{realTime, SystemClock::instance(), defaults}};
    test::LoopbackBackend backend{test::LoopbackBackend::Kind::hostedTemplates};
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), realTime};
    AIService ai{
        {config, backend.makeModel(realTime), defaults, realTime, SystemClock::instance(), {}}};
    QStringList templatesSent;
};

// The message's template is retrieved and reaches the prompt, the gateway drafts in two
// languages, and the second draft's copy button puts that draft on the CLIPBOARD another X client
// reads. The panel then closes and the focus goes back to the program the message came from;
// nothing is pasted.
TEST_F(ReplyToThisX11Test, DraftsFromARetrievedTemplateAndCopiesTheSecondDraft) {
    answerWith(QStringLiteral("Hi [[Name]], we are sorry about the damaged order. Your refund is "
                              "on its way.\n===REPLY-2===\nHola [[Name]], sentimos lo del pedido "
                              "dañado. Tu reembolso está en camino."));
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    const QString message =
        QStringLiteral("My order arrived damaged and I would like a refund please");
    ASSERT_NO_FATAL_FAILURE(startReplyToThis(helper, message));
    ASSERT_TRUE(waitUntil(
        [&] { return screen()->shownPage().kind == DraftReplyScreenModel::Page::Kind::drafts; },
        10000))
        << screen()->shownPage().message.toStdString();
    ASSERT_EQ(templatesSent.size(), 1);
    EXPECT_TRUE(templatesSent.first().contains("refunded the order to your card"))
        << "the retrieved template reached the prompt: " << templatesSent.first().toStdString();
    ASSERT_EQ(model->draftReplyState()->drafts().size(), 2);
    EXPECT_EQ(model->draftReplyState()->drafts().at(1).languageName, "Spanish");
    QDir().mkpath(PENWICK_HELPER_SCREENS);
    panel->grab().save(PENWICK_HELPER_SCREENS "/helper-panel-reply-to-this.png");

    QPushButton* copy = screen()->copyButton(1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "Copy Spanish");
    EXPECT_EQ(copy->accessibleName(), "Copy the Spanish reply");
    ASSERT_NO_FATAL_FAILURE(click(copy));
    const QString second = QStringLiteral(
        "Hola [[Name]], sentimos lo del pedido dañado. Tu reembolso está en camino.");
    ASSERT_TRUE(waitUntil([&] { return helper.ask("clipboard").endsWith("|" + second); }))
        << helper.ask("clipboard").toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return screen()->copyButton(1) && screen()->copyButton(1)->text() == "Copied"; },
        300));
    panel->grab().save(PENWICK_HELPER_SCREENS "/helper-panel-reply-copied.png");
    // The panel closes 0.6 s after the copy and the focus goes back to the message's program.
    const quint32 target = quint32(helper.windowId());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto front = platform.frontmost->frontmost();
            return !panel->isVisible() && front && front->windowId == target;
        },
        3000));
    EXPECT_EQ(helper.ask("text"), "text " + message);
}

// Escape typed while the reply is being drafted leaves the tool, not the panel, and the drafting
// with it: the answer that arrives afterwards shows nowhere.
TEST_F(ReplyToThisX11Test, EscapeWhileDraftingLeavesTheToolAndDropsTheLateAnswer) {
    backend.answerSlowly();
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(
        startReplyToThis(helper, QStringLiteral("Where is the refund for my damaged order?")));
    ASSERT_TRUE(waitUntil([&] { return backend.gateway.requests().size() == 1; }, 10000));
    EXPECT_EQ(screen()->shownPage().message, "Drafting your reply…");
    EXPECT_TRUE(coordinator->isDraftingReply());

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !model->activeTool().has_value(); }));
    EXPECT_TRUE(panel->isVisible()) << "Escape leaves the tool first";
    EXPECT_FALSE(coordinator->isDraftingReply());
    EXPECT_EQ(model->draftReplyState(), nullptr);

    backend.gateway.server().release(test::FakeTemplateGateway::generated("Too late"));
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->searchView()->shownContent(), HelperWickContent::toolsGrid);
    EXPECT_FALSE(helper.ask("clipboard").contains("Too late"));
}
