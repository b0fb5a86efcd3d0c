// The global shortcut and the suggestion panel's keys on a real X server beside a window manager
// in its stock configuration (openbox's rc.xml binds Alt+Space, Alt+Tab, Alt+Escape and
// Ctrl+Alt+arrows), and beside another client that holds a combination: what is refused is
// reported as refused, and what the panel needs is had.

#include "expansion/SnippetExpander.h"
#include "foundation/UserDefaults.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "platform/input/X11KeyGrabber.h"
#include "support/LogCapture.h"
#include "support/StockOpenbox.h"
#include "support/X11TestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace penwick;

namespace {

class HotkeysBesideAWindowManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(test::StockOpenbox::stockConfigBindsAltSpace())
            << "openbox's stock rc.xml no longer binds Alt+Space";
        s_openbox = std::make_unique<test::StockOpenbox>();
        ASSERT_TRUE(s_openbox->isRunning())
            << "openbox did not take its bindings: " << qPrintable(s_openbox->output());
    }
    static void TearDownTestSuite() { s_openbox.reset(); }

    static inline std::unique_ptr<test::StockOpenbox> s_openbox;
    test::LogCapture log;
    UserDefaults defaults;
};

const PWKeyCombo kCtrlAltH{4, PWKeyCombo::Command | PWKeyCombo::Option};

TEST_F(HotkeysBesideAWindowManager, AltSpaceTheDesktopHoldsIsRefusedAndAnotherOneWorks) {
    X11KeyGrabber grabber;
    ASSERT_TRUE(grabber.isConnected());
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    int toggles = 0;
    manager.setHandler(PWHotkeyAction::toggleHelperWick, [&]() -> Task<void> {
        ++toggles;
        co_return;
    });
    manager.start();

    const auto refused = manager.refusal(PWHotkeyAction::toggleHelperWick);
    ASSERT_TRUE(refused) << "openbox holds Alt+Space, yet it was registered";
    EXPECT_TRUE(refused->taken);
    EXPECT_EQ(refused->notice(),
              "Alt+Space is used by your desktop — choose another shortcut for HelperWick");
    EXPECT_TRUE(log.contains("Failed to register hotkey {action=toggleHelperWick, "
                             "error=BadAccess: another program holds it",
                             "hotkey"));
    EXPECT_TRUE(log.contains("shortcut=Alt+Space}"));

    // A combination the desktop leaves free registers, and a real press reaches the handler.
    store.setOverrides({{"toggleHelperWick", QString::fromUtf8(kCtrlAltH.toJson())}});
    EXPECT_FALSE(manager.refusal(PWHotkeyAction::toggleHelperWick));
    EXPECT_EQ(test::xdotool({"key", "ctrl+alt+h"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return toggles == 1; })) << "the new shortcut did nothing";
}

// Another program (here a second grabber, as a launcher would) holds the combination: refused
// while it does, registered once it lets go and the binding is registered again.
TEST_F(HotkeysBesideAWindowManager, ACombinationAnotherClientHoldsIsRefusedWhileItHoldsIt) {
    defaults.setValue(PWHotkeyStore::DefaultsKey,
                      QVariantMap{{"toggleHelperWick", QString::fromUtf8(kCtrlAltH.toJson())}});
    auto other = std::make_unique<X11KeyGrabber>();
    ASSERT_EQ(other->grab(kCtrlAltH.chord()), KeyGrabber::GrabResult::grabbed);

    X11KeyGrabber grabber;
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    QSignalSpy unavailable(&manager, &PWHotkeyManager::hotkeyUnavailable);
    manager.start();
    ASSERT_TRUE(manager.refusal(PWHotkeyAction::toggleHelperWick));
    EXPECT_EQ(manager.refusal(PWHotkeyAction::toggleHelperWick)->notice(),
              "Ctrl+Alt+H is used by your desktop — choose another shortcut for HelperWick");
    EXPECT_EQ(unavailable.size(), 1);

    other.reset();
    manager.rebindAll();
    EXPECT_FALSE(manager.refusal(PWHotkeyAction::toggleHelperWick));
    EXPECT_TRUE(manager.allRegistered());
}

// The panel's keys are grabbed without modifiers, so the desktop's Alt+Tab and Ctrl+Alt+Down
// leave them be; grabbed with any modifier, as they once were, the desktop refuses them.
TEST_F(HotkeysBesideAWindowManager, TheSuggestionPanelsKeysAreHadBesideTheDesktopsBindings) {
    X11KeyGrabber grabber;
    QSignalSpy pressed(&grabber, &KeyGrabber::pressed);
    EXPECT_TRUE(grabber.setGrabbedChords(SnippetExpander::panelChords()).isEmpty())
        << "a panel key was refused beside openbox's bindings";
    ASSERT_EQ(grabber.grabbedChords().size(), 5);
    EXPECT_EQ(test::xdotool({"key", "Down"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return pressed.size() == 1; }));
    EXPECT_EQ(pressed.at(0).at(0).value<KeyChord>().virtualKey, VirtualKey::DownArrow);
    grabber.ungrabAll();

    X11KeyGrabber old;
    EXPECT_EQ(old.grab({VirtualKey::Tab, {}, true}), KeyGrabber::GrabResult::taken)
        << "openbox holds Alt+Tab, so Tab with any modifier cannot be had";
}

} // namespace
