#include "TestExtensions.h"
#include "editor/core/EditorContext.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::probe;

namespace {

struct MatchCase {
    const char* label;
    QString key;
    KeyModifiers bindingModifiers;
    int eventKey;
    Qt::KeyboardModifiers eventModifiers;
    bool matches;
};

class KeyBindingMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(KeyBindingMatch, ComparesKeyCodesAndExactlyFourModifiers) {
    const MatchCase& c = GetParam();
    const KeyBinding binding{c.key, c.bindingModifiers, {}};
    QKeyEvent event(QEvent::KeyPress, c.eventKey, c.eventModifiers);
    EXPECT_EQ(binding.matches(event), c.matches) << c.label;
}

const auto Cmd = KeyModifiers(KeyModifier::Command);
const auto CmdShift = KeyModifier::Command | KeyModifier::Shift;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyBindingMatch,
    testing::Values(
        MatchCase{"cmd-b", "b", Cmd, Qt::Key_B, Qt::ControlModifier, true},
        MatchCase{"upper-case key", "B", Cmd, Qt::Key_B, Qt::ControlModifier, true},
        MatchCase{"extra shift", "b", Cmd, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier,
                  false},
        MatchCase{"keypad flag ignored", "b", Cmd, Qt::Key_B,
                  Qt::ControlModifier | Qt::KeypadModifier, true},
        MatchCase{"option is alt", "b", KeyModifiers(KeyModifier::Option), Qt::Key_B,
                  Qt::AltModifier, true},
        MatchCase{"control is super", "b", KeyModifiers(KeyModifier::Control), Qt::Key_B,
                  Qt::MetaModifier, true},
        MatchCase{"control is not ctrl", "b", KeyModifiers(KeyModifier::Control), Qt::Key_B,
                  Qt::ControlModifier, false},
        MatchCase{"shifted digit", "1", CmdShift, Qt::Key_Exclam,
                  Qt::ControlModifier | Qt::ShiftModifier, true},
        MatchCase{"digit code with shift", "6", CmdShift, Qt::Key_6,
                  Qt::ControlModifier | Qt::ShiftModifier, true},
        MatchCase{"symbol needs shift to unshift", "1", Cmd, Qt::Key_Exclam, Qt::ControlModifier,
                  false},
        MatchCase{"backtab is shift tab", "\t", KeyModifiers(KeyModifier::Shift), Qt::Key_Backtab,
                  Qt::ShiftModifier, true},
        MatchCase{"tab", "\t", KeyModifiers(), Qt::Key_Tab, Qt::NoModifier, true},
        MatchCase{"enter is return", "\r", KeyModifiers(), Qt::Key_Enter, Qt::KeypadModifier, true},
        MatchCase{"space by name", "space", CmdShift, Qt::Key_Space,
                  Qt::ControlModifier | Qt::ShiftModifier, true},
        MatchCase{"space as character", " ", CmdShift, Qt::Key_Space,
                  Qt::ControlModifier | Qt::ShiftModifier, true},
        MatchCase{"arrow function key", QString(QChar(0xF700)), KeyModifiers(), Qt::Key_Up,
                  Qt::NoModifier, true},
        MatchCase{"modifier-only event", "b", Cmd, Qt::Key_Control, Qt::ControlModifier, false},
        MatchCase{"no key", "b", Cmd, 0, Qt::ControlModifier, false},
        MatchCase{"empty binding key", "", Cmd, Qt::Key_B, Qt::ControlModifier, false}));

TEST(KeyModifierMapping, RoundTripsThroughQt) {
    const KeyModifiers all =
        KeyModifier::Shift | KeyModifier::Command | KeyModifier::Option | KeyModifier::Control;
    EXPECT_EQ(keyModifiersToQt(all),
              Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(keyModifiersFromQt(keyModifiersToQt(all)), all);
    EXPECT_EQ(keyModifiersFromQt(Qt::KeypadModifier | Qt::GroupSwitchModifier), KeyModifiers());
    EXPECT_EQ(quint32(all.toInt()), KeyModifierMask);
}

TEST(KeyDispatch, FirstConsumingHandlerWinsInExtensionOrder) {
    EditorContext context;
    QStringList calls;
    auto declines = probe("declines", 40);
    declines->binding("b", KeyModifier::Command, [&](EditorContext&) {
        calls << "declines";
        return false;
    });
    auto takes = probe("takes", 100);
    takes->binding("b", KeyModifier::Command, [&](EditorContext&) {
        calls << "takes";
        return true;
    });
    auto never = probe("never", 200);
    never->binding("b", KeyModifier::Command, [&](EditorContext&) {
        calls << "never";
        return true;
    });
    context.setExtensions({never, takes, declines});

    QKeyEvent event(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
    EXPECT_TRUE(context.dispatchKeyEvent(event));
    EXPECT_EQ(calls, QStringList({"declines", "takes"}));

    calls.clear();
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(context.dispatchKeyEvent(shifted));
    EXPECT_TRUE(calls.isEmpty());
}

TEST(KeyDispatch, AllDecliningFallsThrough) {
    EditorContext context;
    int asked = 0;
    auto a = probe("a");
    a->binding("k", KeyModifier::Command, [&](EditorContext&) { return ++asked, false; });
    auto b = probe("b");
    b->binding("k", KeyModifier::Command, [&](EditorContext&) { return ++asked, false; });
    context.setExtensions({a, b});
    EXPECT_FALSE(context.dispatchKey(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(asked, 2);
}

} // namespace
