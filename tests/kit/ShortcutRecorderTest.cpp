#include "kit/PWShortcutRecorder.h"
#include "kit/ShortcutKeyClassifier.h"

#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "support/LogCapture.h"

#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace penwick;
using Kind = ShortcutKeyClassifier::Decision::Kind;

namespace {

constexpr qint64 kCtrl = PWKeyCombo::Command;
constexpr qint64 kAlt = PWKeyCombo::Option;
constexpr qint64 kShift = PWKeyCombo::Shift;
constexpr qint64 kSuper = PWKeyCombo::Control;

TEST(ShortcutKeyClassifier, DecidesWhatAKeyMeansToTheRecorder) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        Kind kind;
        PWKeyCombo combo;
    };
    const Qt::KeyboardModifiers none;
    const Case cases[] = {
        {"Ctrl+Alt+K",
         Qt::Key_K,
         Qt::ControlModifier | Qt::AltModifier,
         Kind::accept,
         {VirtualKey::K, kCtrl | kAlt}},
        {"Alt+Space", Qt::Key_Space, Qt::AltModifier, Kind::accept, {VirtualKey::Space, kAlt}},
        {"Super+K is the Control modifier",
         Qt::Key_K,
         Qt::MetaModifier,
         Kind::accept,
         {VirtualKey::K, kSuper}},
        {"shifted symbol names its key",
         Qt::Key_Exclam,
         Qt::ControlModifier | Qt::ShiftModifier,
         Kind::accept,
         {VirtualKey::Digit1, kCtrl | kShift}},
        {"Shift+Tab",
         Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier,
         Kind::accept,
         {VirtualKey::Tab, kCtrl | kShift}},
        {"keypad keeps its key",
         Qt::Key_5,
         Qt::ControlModifier | Qt::KeypadModifier,
         Kind::accept,
         {VirtualKey::Keypad5, kCtrl}},
        {"F5 alone", Qt::Key_F5, none, Kind::accept, {VirtualKey::F5, 0}},
        {"Shift+F5", Qt::Key_F5, Qt::ShiftModifier, Kind::accept, {VirtualKey::F5, kShift}},
        {"F20 alone", Qt::Key_F20, none, Kind::accept, {VirtualKey::F20, 0}},
        {"Ctrl+Escape is a combination",
         Qt::Key_Escape,
         Qt::ControlModifier,
         Kind::accept,
         {VirtualKey::Escape, kCtrl}},
        {"Escape alone", Qt::Key_Escape, none, Kind::cancel, {}},
        {"Backspace alone", Qt::Key_Backspace, none, Kind::clear, {}},
        {"Delete alone", Qt::Key_Delete, none, Kind::clear, {}},
        {"Shift+Backspace has no real modifier",
         Qt::Key_Backspace,
         Qt::ShiftModifier,
         Kind::refuse,
         {}},
        {"Shift+Escape has no real modifier", Qt::Key_Escape, Qt::ShiftModifier, Kind::refuse, {}},
        {"K alone", Qt::Key_K, none, Kind::refuse, {}},
        {"Shift+K", Qt::Key_K, Qt::ShiftModifier, Kind::refuse, {}},
        {"unknown key", Qt::Key_VolumeUp, Qt::ControlModifier, Kind::refuse, {}},
        {"Ctrl held alone", Qt::Key_Control, Qt::ControlModifier, Kind::ignore, {}},
        {"Shift held alone", Qt::Key_Shift, Qt::ShiftModifier, Kind::ignore, {}},
        {"Super held alone", Qt::Key_Super_L, Qt::MetaModifier, Kind::ignore, {}},
    };
    for (const Case& c : cases) {
        const ShortcutKeyClassifier::Decision decision =
            ShortcutKeyClassifier::classify(c.key, c.modifiers);
        EXPECT_EQ(decision.kind, c.kind) << c.name;
        if (c.kind == Kind::accept) {
            EXPECT_EQ(decision.combo, c.combo) << c.name;
        }
    }
}

TEST(ShortcutKeyClassifier, WritesCombinationsInLinuxNames) {
    EXPECT_EQ(ShortcutKeyClassifier::displayText({VirtualKey::Space, kAlt}), "Alt+Space");
    EXPECT_EQ(ShortcutKeyClassifier::displayText({VirtualKey::K, kCtrl | kAlt}), "Ctrl+Alt+K");
    EXPECT_EQ(ShortcutKeyClassifier::displayText({VirtualKey::F5, kShift | kSuper}),
              "Super+Shift+F5");
    EXPECT_EQ(ShortcutKeyClassifier::displayText({VirtualKey::K, kCtrl | kShift}), "Ctrl+Shift+K");
    EXPECT_EQ(ShortcutKeyClassifier::displayText({52, kCtrl}), "Ctrl+?");
}

// A window with the recorder and another field, a hotkey manager holding Alt+Space over an
// in-memory grabber, and a counter of the hotkey's presses.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<PWHotkeyManager>(store, grabber);
        manager->setHandler(PWHotkeyAction::toggleHelperWick, [this]() -> Task<void> {
            ++hotkeyPresses;
            co_return;
        });
        manager->start();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        recorder = new PWShortcutRecorder;
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        recorder->setHotkeyAction(PWHotkeyActions::rawValue(PWHotkeyAction::toggleHelperWick));
        recorder->setHotkeyManager(manager.get());
        recorder->setScheduler(&scheduler);
        recorder->setBeep([this] { ++beeps; });
        recorder->setOnComboChanged(
            [this](const std::optional<PWKeyCombo>& combo) { changes.append(combo); });
        window->resize(300, 120);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        other->setFocus();
    }
    void TearDown() override {
        window.reset();
        manager.reset();
    }

    bool hotkeyFires() {
        const int before = hotkeyPresses;
        grabber.press(KeyChord{VirtualKey::Space, InputModifier::Option});
        return hotkeyPresses == before + 1;
    }
    int resumes() const { return log.lines("hotkey").filter("All hotkeys resumed").size(); }
    int pauses() const { return log.lines("hotkey").filter("All hotkeys paused").size(); }

    test::LogCapture log;
    UserDefaults defaults;
    PWHotkeyStore store{defaults};
    InMemoryKeyGrabber grabber;
    std::unique_ptr<PWHotkeyManager> manager;
    VirtualScheduler scheduler;
    std::unique_ptr<QWidget> window;
    PWShortcutRecorder* recorder = nullptr;
    QLineEdit* other = nullptr;
    int hotkeyPresses = 0;
    int beeps = 0;
    QList<std::optional<PWKeyCombo>> changes;
};

// Started from the keyboard (Tab to it, Space), a recording leaves the keyboard on the recorder:
// Tab goes on from there and Escape reaches the settings around it, where a cleared focus would
// leave the keys nowhere.
TEST_F(RecorderTest, ARecordingStartedFromTheKeyboardKeepsTheKeyboardWhenItEnds) {
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(recorder->hasFocus());
    QTest::keyClick(recorder, Qt::Key_Space);
    ASSERT_TRUE(recorder->isRecording());
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->displayedText(), "Ctrl+Alt+K");
    EXPECT_TRUE(recorder->hasFocus());
}

TEST_F(RecorderTest, RecordsCtrlAltKWhileTheHotkeysArePaused) {
    EXPECT_EQ(recorder->placeholderText(), "Alt+Space");
    EXPECT_TRUE(hotkeyFires());
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K), window.get());
    QSignalSpy shortcutFired(&shortcut, &QShortcut::activated);

    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_TRUE(recorder->hasFocus());
    EXPECT_EQ(recorder->placeholderText(), "Press shortcut");
    EXPECT_TRUE(manager->isPaused());
    EXPECT_FALSE(hotkeyFires());
    EXPECT_TRUE(log.contains("Shortcut recorder started recording {action=toggleHelperWick}"));

    // Ctrl goes down first: half a combination, no beep.
    QTest::keyPress(recorder, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(beeps, 0);
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(changes, (QList<std::optional<PWKeyCombo>>{PWKeyCombo{VirtualKey::K, kCtrl | kAlt}}));
    EXPECT_EQ(recorder->currentCombo(), (PWKeyCombo{VirtualKey::K, kCtrl | kAlt}));
    EXPECT_EQ(recorder->displayedText(), "Ctrl+Alt+K");
    EXPECT_FALSE(recorder->hasFocus());
    EXPECT_EQ(shortcutFired.count(), 0);
    EXPECT_FALSE(manager->isPaused());
    EXPECT_TRUE(hotkeyFires());
    EXPECT_EQ(resumes(), 1);
}

TEST_F(RecorderTest, GivingAnotherWidgetFocusEndsRecordingAndTheHotkeyFiresAgain) {
    ASSERT_TRUE(recorder->startRecording());
    EXPECT_FALSE(hotkeyFires());
    other->setFocus();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(hotkeyFires());
    // Keys reach the other field again.
    QTest::keyClicks(other, QStringLiteral("ok"));
    EXPECT_EQ(other->text(), "ok");
    EXPECT_EQ(resumes(), 1);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(RecorderTest, HidingOrDestroyingTheFieldEndsRecordingOnce) {
    ASSERT_TRUE(recorder->startRecording());
    recorder->hide();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(hotkeyFires());
    recorder->show();
    ASSERT_TRUE(recorder->startRecording());
    delete recorder;
    EXPECT_TRUE(hotkeyFires());
    EXPECT_EQ(resumes(), 2);
    EXPECT_EQ(pauses(), 2);
}

TEST_F(RecorderTest, StartsOnlyInAShownWindowAndOnlyOnce) {
    PWShortcutRecorder loose;
    loose.setHotkeyManager(manager.get());
    EXPECT_FALSE(loose.startRecording());
    EXPECT_FALSE(manager->isPaused());

    ASSERT_TRUE(recorder->startRecording());
    EXPECT_TRUE(recorder->startRecording());
    QTest::keyClick(recorder, Qt::Key_Space);
    EXPECT_EQ(pauses(), 1);
    EXPECT_EQ(beeps, 1) << "Space alone is refused, not a second start";
    EXPECT_TRUE(recorder->isRecording());
}

TEST_F(RecorderTest, EscapeCancelsDeleteClearsAndPlainKeysBeep) {
    recorder->setCurrentCombo(PWKeyCombo{VirtualKey::K, kCtrl});
    ASSERT_TRUE(recorder->startRecording());
    QTest::keyClick(recorder, Qt::Key_K, Qt::ShiftModifier);
    QTest::keyClick(recorder, Qt::Key_A);
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(recorder->isRecording());
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(recorder->displayedText(), "Ctrl+K");

    ASSERT_TRUE(recorder->startRecording());
    QTest::keyClick(recorder, Qt::Key_Backspace);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(changes, (QList<std::optional<PWKeyCombo>>{std::nullopt}));
    EXPECT_FALSE(recorder->currentCombo());
    EXPECT_EQ(recorder->displayedText(), "");
    EXPECT_EQ(recorder->placeholderText(), "Alt+Space");
    EXPECT_EQ(resumes(), 2);
}

TEST_F(RecorderTest, ARefusedCombinationBeepsShowsWhyAndKeepsRecording) {
    recorder->setValidateCombo([](const PWKeyCombo& combo) -> std::optional<QString> {
        if (combo == PWKeyCombo{VirtualKey::K, kCtrl})
            return QStringLiteral("Used by the editor");
        return std::nullopt;
    });
    ASSERT_TRUE(recorder->startRecording());
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->toolTip(), "Used by the editor");
    scheduler.advanceSeconds(1.9);
    EXPECT_EQ(recorder->toolTip(), "Used by the editor");
    scheduler.advanceSeconds(0.2);
    EXPECT_TRUE(recorder->toolTip().isEmpty());
    QTest::keyClick(recorder, Qt::Key_F5);
    EXPECT_EQ(changes, (QList<std::optional<PWKeyCombo>>{PWKeyCombo{VirtualKey::F5, 0}}));
}

TEST_F(RecorderTest, AClickReleasedMoreThanThreePixelsOutsideEndsRecording) {
    ASSERT_TRUE(recorder->startRecording());
    const QRect field = recorder->geometry();
    auto releaseAt = [&](QPoint inWindow) {
        QTest::mousePress(window.get(), Qt::LeftButton, {}, inWindow);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, inWindow);
    };
    releaseAt(QPoint(field.right() + 2, field.center().y()));
    EXPECT_TRUE(recorder->isRecording());
    releaseAt(QPoint(field.center().x(), field.bottom() + 3));
    EXPECT_TRUE(recorder->isRecording());
    releaseAt(QPoint(field.right() + 4, field.center().y()));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(resumes(), 1);
}

} // namespace
