#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"

#include "foundation/UserDefaults.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "support/LogCapture.h"

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

const KeyChord kOptionSpace{VirtualKey::Space, InputModifier::Option};

TEST(PWKeyCombo, ReadsAndWritesItsJsonForm) {
    const PWKeyCombo combo{49, 2048};
    EXPECT_EQ(combo.toJson(), QByteArray(R"({"carbonKeyCode":49,"carbonModifiers":2048})"));
    EXPECT_EQ(PWKeyCombo::fromJson(combo.toJson()), combo);
    for (const char* bad :
         {R"({"carbonKeyCode":49})", R"({"carbonModifiers":2048})",
          R"({"carbonKeyCode":"49","carbonModifiers":2048})",
          R"({"carbonKeyCode":4.5,"carbonModifiers":2048})", "x", "[49,2048]", ""}) {
        EXPECT_FALSE(PWKeyCombo::fromJson(bad)) << bad;
    }
    EXPECT_TRUE((PWKeyCombo{65535, 0xFFFFFFFF}).isValid());
    EXPECT_FALSE((PWKeyCombo{65536, 0}).isValid());
    EXPECT_FALSE((PWKeyCombo{0, 0x100000000}).isValid());
    EXPECT_FALSE((PWKeyCombo{-1, 0}).isValid());
}

TEST(PWKeyCombo, ConvertsModifiersBothWaysAndShowsCombinations) {
    struct Case {
        qint64 carbon;
        InputModifiers flags;
        QString symbols;
    };
    const Case cases[] = {
        {4096, InputModifier::Control, "⌃"},
        {2048, InputModifier::Option, "⌥"},
        {512, InputModifier::Shift, "⇧"},
        {256, InputModifier::Command, "⌘"},
        {4096 + 2048 + 512 + 256,
         InputModifier::Control | InputModifier::Option | InputModifier::Shift |
             InputModifier::Command,
         "⌃⌥⇧⌘"},
        {0, {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PWKeyCombo::modifierFlagsFromCarbon(c.carbon), c.flags);
        EXPECT_EQ(PWKeyCombo::carbonModifiersFrom(c.flags), c.carbon);
        EXPECT_EQ(PWKeyCombo::modifierSymbols(c.flags), c.symbols);
    }
    // Other bits are ignored both ways.
    EXPECT_EQ(PWKeyCombo::modifierFlagsFromCarbon(2048 | 1 | 8192), InputModifier::Option);

    EXPECT_EQ(PWKeyCombo::defaultCombo().displayString(), "⌥Space");
    EXPECT_EQ(PWKeyCombo::defaultCombo().linuxText(), "Alt+Space");
    EXPECT_EQ((PWKeyCombo{4, 2304}).linuxText(), "Ctrl+Alt+H");
    EXPECT_EQ((PWKeyCombo{96, 4096 + 512}).linuxText(), "Super+Shift+F5");
    EXPECT_EQ((PWKeyCombo{0, 4352}).displayString(), "⌃⌘A");
    EXPECT_EQ((PWKeyCombo{122, 0}).displayString(), "F1");
    EXPECT_EQ((PWKeyCombo{52, 256}).displayString(), "⌘?");
    EXPECT_EQ(PWKeyCombo::specialKeySymbol(*PWKeyCombo::specialKeyIndex(51)), "⌫");
    EXPECT_EQ(PWKeyCombo::specialKeyEquivalent(*PWKeyCombo::specialKeyIndex(126)), QChar(0xF700));
    EXPECT_FALSE(PWKeyCombo::specialKeyIndex(0));
    EXPECT_EQ(PWKeyCombo::keyCharacter(0), QString("a"));
    EXPECT_FALSE(PWKeyCombo::keyCharacter(52));

    // Command is Ctrl, Option Alt, Control Super (Meta) in grabs and key sequences alike.
    EXPECT_EQ((PWKeyCombo{0, 4352}).chord(),
              (KeyChord{VirtualKey::A, InputModifier::Control | InputModifier::Command}));
    EXPECT_EQ((PWKeyCombo{0, 4352}).keySequence(), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_A));
    EXPECT_EQ(PWKeyCombo::defaultCombo().keySequence(), QKeySequence(Qt::ALT | Qt::Key_Space));
}

class HotkeyTest : public ::testing::Test {
protected:
    void setStored(const QVariant& value) {
        defaults.setValue(PWHotkeyStore::DefaultsKey, QVariantMap{{"toggleHelperWick", value}});
    }
    UserDefaults defaults;
    InMemoryKeyGrabber grabber;
    test::LogCapture log;
};

TEST_F(HotkeyTest, StoreReadsFalseAsOffAComboStringAsCustomAndAnythingElseAsTheDefault) {
    struct Case {
        QVariant stored;
        PWHotkeyBinding expected;
    };
    const Case cases[] = {
        {QVariant(false), PWHotkeyBinding::disabled()},
        {QVariant(true), PWHotkeyBinding::useDefault()},
        {QVariant(qint64(7)), PWHotkeyBinding::useDefault()},
        {QVariant("x"), PWHotkeyBinding::useDefault()},
        {QVariant(R"({"carbonKeyCode":0,"carbonModifiers":4352})"),
         PWHotkeyBinding::custom({0, 4352})},
        // A hand-edited combination the system cannot take is no choice at all.
        {QVariant(R"({"carbonKeyCode":70000,"carbonModifiers":0})"), PWHotkeyBinding::useDefault()},
        {QVariant(), PWHotkeyBinding::useDefault()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            setStored(c.stored);
        else
            defaults.remove(PWHotkeyStore::DefaultsKey);
        PWHotkeyStore store(defaults);
        EXPECT_EQ(store.combo(PWHotkeyAction::toggleHelperWick), c.expected);
    }
    EXPECT_EQ(log.lines().size(), 0) << "a decoding failure is not logged";
}

TEST_F(HotkeyTest, StartRegistersTheDefaultAndPressesRunTheHandler) {
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    int toggles = 0;
    manager.setHandler(PWHotkeyAction::toggleHelperWick, [&]() -> Task<void> {
        ++toggles;
        co_return;
    });
    manager.start();
    ASSERT_EQ(manager.hotKeys().size(), 1u);
    EXPECT_EQ(manager.hotKeys().begin()->first, 1u);
    EXPECT_EQ(grabber.grabbedChords(), QList<KeyChord>{kOptionSpace});
    EXPECT_TRUE(log.contains("PWHotkeyManager started {bindings=1}", "hotkey"));

    EXPECT_TRUE(grabber.press(kOptionSpace));
    EXPECT_EQ(toggles, 1);
    grabber.press(kOptionSpace, true); // auto-repeat of a held hotkey
    EXPECT_EQ(toggles, 1);

    // Events of another signature or an unknown id are not handled; a second start changes
    // nothing.
    EXPECT_EQ(manager.handleHotKeyEvent(0x41424344, 1), PWHotkeyManager::StatusNotHandled);
    EXPECT_EQ(manager.handleHotKeyEvent(PWHotkeyManager::Signature, 9),
              PWHotkeyManager::StatusNotHandled);
    EXPECT_EQ(manager.handleHotKeyEvent(PWHotkeyManager::Signature, 1),
              PWHotkeyManager::StatusHandled);
    EXPECT_EQ(toggles, 2);
    manager.start();
    EXPECT_EQ(manager.hotKeys().size(), 1u);

    manager.stop();
    EXPECT_TRUE(grabber.grabbedChords().isEmpty());
    EXPECT_FALSE(grabber.press(kOptionSpace));
    EXPECT_TRUE(log.contains("PWHotkeyManager stopped", "hotkey"));
    manager.start(); // fresh ids
    EXPECT_EQ(manager.hotKeys().begin()->first, 2u);
}

TEST_F(HotkeyTest, AHandlerReadsThePressesOwnStampOnlyWhileItsPressIsReported) {
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    std::vector<std::optional<quint32>> seen;
    manager.setHandler(PWHotkeyAction::toggleHelperWick, [&]() -> Task<void> {
        seen.push_back(manager.pressTime());
        co_return;
    });
    manager.start();
    grabber.press(kOptionSpace, false, 4000u);
    grabber.press(kOptionSpace);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::optional<quint32>(4000u));
    EXPECT_EQ(seen[1], std::nullopt);
    EXPECT_EQ(manager.pressTime(), std::nullopt) << "no press is being reported";
}

TEST_F(HotkeyTest, SwitchedOffAndCustomBindings) {
    setStored(false);
    {
        PWHotkeyStore store(defaults);
        PWHotkeyManager manager(store, grabber);
        manager.start();
        EXPECT_TRUE(manager.hotKeys().empty());
        EXPECT_TRUE(log.contains("PWHotkeyManager started {bindings=0}"));
    }
    setStored(R"({"carbonKeyCode":0,"carbonModifiers":4352})");
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    manager.start();
    EXPECT_EQ(grabber.grabbedChords(),
              QList<KeyChord>{
                  (KeyChord{VirtualKey::A, InputModifier::Control | InputModifier::Command})});
}

TEST_F(HotkeyTest, ACombinationAnotherProgramHoldsIsLoggedReportedAndCountedButNotRegistered) {
    grabber.setTakenElsewhere({kOptionSpace});
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    QSignalSpy unavailable(&manager, &PWHotkeyManager::hotkeyUnavailable);
    manager.start();
    // A warning in the user's words and the display's, never a bare status number.
    EXPECT_TRUE(log.contains("Failed to register hotkey {action=toggleHelperWick, "
                             "error=BadAccess: another program holds it, keyCode=49, "
                             "modifiers=2048, shortcut=Alt+Space}",
                             "hotkey"));
    EXPECT_FALSE(log.contains("-9878"));
    EXPECT_TRUE(log.contains("PWHotkeyManager started {bindings=1}"));
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable.at(0).at(1).toString(), "Shortcut taken by another program");
    EXPECT_FALSE(manager.hotKeys().begin()->second->isRegistered());
    EXPECT_FALSE(manager.allRegistered());

    // A key this keyboard cannot grab fails with another reason.
    setStored(R"({"carbonKeyCode":52,"carbonModifiers":256})");
    PWHotkeyStore other(defaults);
    InMemoryKeyGrabber unavailableGrabber(false);
    PWHotkeyManager third(other, unavailableGrabber);
    third.start();
    EXPECT_TRUE(log.contains("error=the key is not on this keyboard map"));
    ASSERT_TRUE(third.refusal(PWHotkeyAction::toggleHelperWick));
    EXPECT_FALSE(third.refusal(PWHotkeyAction::toggleHelperWick)->taken);
}

// The refusal stays until a combination of the action is registered: pausing and resuming keep
// it, a free combination clears it, a switched-off action and a stop leave nothing refused.
TEST_F(HotkeyTest, ARefusalLastsUntilTheActionHoldsAGrabOrHasNoCombination) {
    grabber.setTakenElsewhere({kOptionSpace});
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    QSignalSpy changes(&manager, &PWHotkeyManager::refusalsChanged);
    EXPECT_FALSE(manager.refusal(PWHotkeyAction::toggleHelperWick)) << "nothing tried yet";
    manager.start();
    const auto refused = manager.refusal(PWHotkeyAction::toggleHelperWick);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->combo, PWKeyCombo::defaultCombo());
    EXPECT_TRUE(refused->taken);
    EXPECT_EQ(changes.size(), 1);

    manager.pauseAll();
    manager.resumeAll();
    EXPECT_TRUE(manager.refusal(PWHotkeyAction::toggleHelperWick));
    EXPECT_EQ(changes.size(), 1) << "the same refusal again is no change";

    store.setOverrides({{"toggleHelperWick", R"({"carbonKeyCode":4,"carbonModifiers":2304})"}});
    EXPECT_FALSE(manager.refusal(PWHotkeyAction::toggleHelperWick));
    EXPECT_TRUE(manager.allRegistered());
    EXPECT_EQ(changes.size(), 2);

    store.setOverrides({});
    ASSERT_TRUE(manager.refusal(PWHotkeyAction::toggleHelperWick));
    store.setOverrides({{"toggleHelperWick", false}});
    EXPECT_FALSE(manager.refusal(PWHotkeyAction::toggleHelperWick));

    store.setOverrides({});
    ASSERT_TRUE(manager.refusal(PWHotkeyAction::toggleHelperWick));
    manager.stop();
    EXPECT_FALSE(manager.refusal(PWHotkeyAction::toggleHelperWick));
    // Bindings changed while stopped take no key: no press handler would receive it.
    store.setOverrides({{"toggleHelperWick", R"({"carbonKeyCode":4,"carbonModifiers":2304})"}});
    EXPECT_TRUE(grabber.grabbedChords().isEmpty());
}

TEST_F(HotkeyTest, NoHandlerLeavesThePressUnhandled) {
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    manager.start();
    EXPECT_EQ(manager.handleHotKeyEvent(PWHotkeyManager::Signature, 1),
              PWHotkeyManager::StatusNotHandled);
    EXPECT_TRUE(log.contains("No handler registered for action {action=toggleHelperWick}"));
}

TEST_F(HotkeyTest, PauseGivesTheGrabsBackAndResumeTakesThemUnderTheSameIds) {
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    int toggles = 0;
    manager.setHandler(PWHotkeyAction::toggleHelperWick, [&]() -> Task<void> {
        ++toggles;
        co_return;
    });
    manager.start();
    manager.pauseAll();
    EXPECT_TRUE(grabber.grabbedChords().isEmpty());
    EXPECT_FALSE(grabber.press(kOptionSpace));
    manager.pauseAll();
    EXPECT_EQ(log.count("All hotkeys paused"), 1);
    manager.resumeAll();
    EXPECT_EQ(manager.hotKeys().begin()->first, 1u);
    EXPECT_EQ(grabber.grabCount(), 2);
    EXPECT_TRUE(grabber.press(kOptionSpace));
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(log.contains("All hotkeys resumed"));
}

TEST_F(HotkeyTest, ChangedBindingsAreRegisteredAgainUnderNewIdsAndTheMenuFollows) {
    PWHotkeyStore store(defaults);
    PWHotkeyManager manager(store, grabber);
    QAction menuBar;
    QAction item;
    item.setProperty(PWHotkeyStore::MenuTagProperty, 1001);
    const auto submenu = [&](QAction* action) {
        return action == &menuBar ? QList<QAction*>{&item} : QList<QAction*>{};
    };
    int reregistered = 0;
    manager.onDidReregister = [&] {
        ++reregistered;
        PWHotkeyStore::applyMenuKeyEquivalent({&menuBar}, store, submenu);
    };
    PWHotkeyStore::applyMenuKeyEquivalent({&menuBar}, store, submenu);
    EXPECT_EQ(item.shortcut(), QKeySequence(Qt::ALT | Qt::Key_Space));
    manager.start();

    store.setOverrides({{"toggleHelperWick", R"({"carbonKeyCode":0,"carbonModifiers":4352})"}});
    EXPECT_EQ(reregistered, 1);
    ASSERT_EQ(manager.hotKeys().size(), 1u);
    EXPECT_EQ(manager.hotKeys().begin()->first, 2u);
    EXPECT_EQ(grabber.grabbedChords(),
              QList<KeyChord>{
                  (KeyChord{VirtualKey::A, InputModifier::Control | InputModifier::Command})});
    EXPECT_EQ(item.shortcut(), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_A));

    store.setOverrides({{"toggleHelperWick", false}});
    EXPECT_TRUE(manager.hotKeys().empty());
    EXPECT_TRUE(grabber.grabbedChords().isEmpty());
    EXPECT_TRUE(item.shortcut().isEmpty());
}

} // namespace
