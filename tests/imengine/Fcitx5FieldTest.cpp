#include "imengine/Fcitx5Field.h"
#include "imengine/EngineFakes.h"

#include <fcitx/inputcontext.h>
#include <fcitx/inputcontextmanager.h>

#include <gtest/gtest.h>

using namespace penwick::imengine;
using namespace penwick::imengine::test;
using fcitx::CapabilityFlag;
using fcitx::KeyState;

namespace {

constexpr uint32_t Shift = 1 << 0;
constexpr uint32_t Control = 1 << 2;
constexpr uint32_t Mod4 = 1 << 6;
constexpr uint32_t BackSpace = 0xff08;

// An input context of Fcitx5's with no frontend behind it: it writes down what the field does
// to the program, as the program would receive it.
class StandInContext final : public fcitx::InputContext {
public:
    StandInContext(fcitx::InputContextManager& manager, const char* frontend)
        : InputContext(manager, "mousepad"), m_frontend(frontend) {
        created();
    }
    ~StandInContext() override { destroy(); }
    const char* frontend() const override { return m_frontend; }

    std::vector<std::string> log;

protected:
    void commitStringImpl(const std::string& text) override { log.push_back("commit:" + text); }
    void deleteSurroundingTextImpl(int offset, unsigned size) override {
        log.push_back("delete:" + std::to_string(offset) + "," + std::to_string(size));
    }
    void forwardKeyImpl(const fcitx::ForwardKeyEvent& event) override {
        const fcitx::Key key = event.rawKey();
        log.push_back(std::string(event.isRelease() ? "up:" : "key:") + std::to_string(key.sym()) +
                      "/" + std::to_string(key.code()) + "/" +
                      std::to_string(uint32_t(key.states())));
    }
    void updatePreeditImpl() override {}

private:
    const char* m_frontend;
};

// Keys from Fcitx5 (X keycodes, its own state bits) as the core reads them, and the core's keys
// as Fcitx5 forwards them.
TEST(Fcitx5FieldTest, KeysCrossBothWays) {
    struct Case {
        fcitx::Key key;
        bool released;
        KeyEvent read;
        std::string typed;
    };
    const Case cases[] = {
        // A repeat and the toolkits' virtual Super: fcitx's bits go, Super counts as Mod4.
        {fcitx::Key(fcitx::KeySym('a'), fcitx::KeyStates{KeyState::Repeat}, 38),
         false,
         {'a', 30, 0, false},
         "a"},
        {fcitx::Key(fcitx::KeySym('A'), fcitx::KeyStates{KeyState::Shift}, 38),
         true,
         {'A', 30, Shift, true},
         "A"},
        {fcitx::Key(fcitx::KeySym('v'), fcitx::KeyStates{KeyState::Super2}, 55),
         false,
         {'v', 47, Mod4, false},
         ""},
        {fcitx::Key(fcitx::KeySym('c'), fcitx::KeyStates{KeyState::Ctrl}, 54),
         false,
         {'c', 46, Control, false},
         ""},
        {fcitx::Key(fcitx::KeySym(0xe9), fcitx::KeyStates(), 0), false, {0xe9, 0, 0, false}, "é"},
        {fcitx::Key(fcitx::KeySym(BackSpace), fcitx::KeyStates(), 22),
         false,
         {BackSpace, 14, 0, false},
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyEventOf(c.key, c.released), c.read) << c.key.toString();
        EXPECT_EQ(typedText(c.key), c.typed) << c.key.toString();
    }
    const fcitx::Key back = fcitxKeyOf({'v', 47, Control | Shift | (1u << 30), false});
    EXPECT_EQ(back.sym(), fcitx::KeySym('v'));
    EXPECT_EQ(back.code(), 55);
    EXPECT_EQ(uint32_t(back.states()), Control | Shift) << "no IBus release bit";
    EXPECT_EQ(fcitxKeyOf({'x', 0, 0, false}).code(), 0) << "no keycode stays none";
}

// What Penwick learns of a field: a password or PIN field is private and says so, the rest tell
// their purpose and whether they offer surrounding text; X11 programs are XIM's.
TEST(Fcitx5FieldTest, TellsTheFieldsKind) {
    using Flags = fcitx::CapabilityFlags;
    EXPECT_EQ(ibusPurposeOf(Flags{CapabilityFlag::Password}), 8u);
    EXPECT_EQ(ibusPurposeOf(Flags{CapabilityFlag::Password, CapabilityFlag::Digit}), 9u);
    EXPECT_EQ(ibusPurposeOf(Flags{CapabilityFlag::Sensitive}), 8u);
    EXPECT_EQ(ibusPurposeOf(Flags{CapabilityFlag::Terminal}), 10u);
    EXPECT_EQ(ibusPurposeOf(Flags{CapabilityFlag::Email, CapabilityFlag::SurroundingText}), 6u);
    EXPECT_EQ(ibusPurposeOf(Flags{}), 0u);
    EXPECT_EQ(ibusCapabilitiesOf(Flags{CapabilityFlag::SurroundingText}), (1u << 5) | (1u << 3));

    fcitx::InputContextManager manager;
    StandInContext wayland(manager, "wayland_v2");
    StandInContext xim(manager, "xim");
    EXPECT_EQ(clientNameOf(wayland), "fcitx5-wayland_v2:mousepad");
    EXPECT_EQ(clientNameOf(xim), "xim:mousepad");
    Fcitx5Field field(wayland);
    EXPECT_FALSE(field.isPrivate());
    for (const CapabilityFlag flag : {CapabilityFlag::Password, CapabilityFlag::Sensitive}) {
        wayland.setCapabilityFlags(Flags{flag});
        EXPECT_TRUE(field.isPrivate());
    }
}

struct Expansion : ::testing::Test {
    fcitx::InputContextManager manager;
    StandInContext context{manager, "wayland_v2"};
    Fcitx5Field field{context};
    FakeLink link;
    FakeTimers timers;
    EngineCore core{link, timers};

    Expansion() {
        core.focus(1, &field);
        core.setObserving(true);
    }
    // The user types `text`, each key passed on to the field.
    void type(const std::string& text) {
        uint32_t code = 38;
        for (const char c : text) {
            const fcitx::Key key(fcitx::KeySym(c), fcitx::KeyStates(), int(++code));
            EXPECT_FALSE(core.processKey(1, keyEventOf(key, false), typedText(key)));
            EXPECT_FALSE(core.processKey(1, keyEventOf(key, true), {}));
        }
    }
};

// A field that tells its text loses the keyword through its own deletion, counted in code points
// (the accent joins its letter), once the keys it was given back have landed; the template follows
// it, and the text Fcitx5 keeps for the field follows both until the field tells it anew.
TEST_F(Expansion, ErasesThroughTheFieldsDeletionWhereItTellsItsText) {
    context.setCapabilityFlags(fcitx::CapabilityFlags{CapabilityFlag::SurroundingText});
    context.surroundingText().setText("Marker ;ke\xcc\x81", 11, 11);
    field.setSurroundingTold(true);
    type(";k");
    core.erase(7, 3);
    core.commit(8, "Ann");
    EXPECT_TRUE(context.log.empty()) << "waits for the keys it passed on";
    timers.advance(EngineCore::CommitSettleMs);
    EXPECT_EQ(context.log, (std::vector<std::string>{"delete:-4,4", "commit:Ann"}));
    EXPECT_EQ(context.surroundingText().text(), "Marker Ann");
    EXPECT_EQ(context.surroundingText().cursor(), 10u);
    EXPECT_EQ(link.outcomes.size(), 2u);
}

// A field that told nothing since it took the focus (foot, after a field whose text Fcitx5 still
// keeps) gets BackSpaces, on their US keys as X keycodes, with the template after them; a
// password field's keys are told to nobody.
TEST_F(Expansion, ForwardsBackSpacesElseAndKeepsPasswordKeysToItself) {
    context.setCapabilityFlags(fcitx::CapabilityFlags{CapabilityFlag::SurroundingText});
    context.surroundingText().setText("the last field's", 16, 16);
    type(";kw");
    core.erase(7, 2);
    core.commit(8, "Ann");
    EXPECT_EQ(context.log, (std::vector<std::string>{"key:65288/22/0", "up:65288/22/0",
                                                     "key:65288/22/0", "up:65288/22/0"}));
    timers.advance(EngineCore::CommitSettleMs);
    EXPECT_EQ(context.log.back(), "commit:Ann");

    const size_t told = link.keys.size();
    context.setCapabilityFlags(fcitx::CapabilityFlags{CapabilityFlag::Password});
    type("secret");
    EXPECT_EQ(link.keys.size(), told);
}

// On Fcitx5's Wayland frontend, which forwards keys without their modifiers, a key with them
// goes to the addon's own keyboard at its press, and so do the keys after it until they landed;
// modifier keys of their own go nowhere. Elsewhere every key goes through Fcitx5.
TEST(Fcitx5FieldTest, KeysWithModifiersTakeTheAddonsKeyboardOnWayland) {
    struct Keyboard final : ModifiedKeys {
        std::vector<KeyEvent> tapped;
        bool landed = true;
        bool tap(const KeyEvent& key) override {
            tapped.push_back(key);
            landed = false;
            return true;
        }
        bool inFlight() const override { return !landed; }
    } keyboard;
    fcitx::InputContextManager manager;
    StandInContext wayland(manager, "wayland_v2");
    StandInContext dbus(manager, "dbus");
    const KeyEvent keys[] = {{0xffe3, 29, 0, false},   {'v', 47, Control, false},
                             {'v', 47, Control, true}, {0xffe3, 29, Control, true},
                             {'x', 45, 0, false},      {'x', 45, 0, true}};
    Fcitx5Field onWayland(wayland, &keyboard);
    Fcitx5Field onBus(dbus, &keyboard);
    for (const KeyEvent& key : keys) {
        onWayland.forwardKey(key);
        onBus.forwardKey(key);
    }
    ASSERT_EQ(keyboard.tapped.size(), 2u) << "Control+v, then x behind it";
    EXPECT_EQ(keyboard.tapped[0], (KeyEvent{'v', 47, Control, false}));
    EXPECT_TRUE(wayland.log.empty());
    EXPECT_EQ(dbus.log.size(), std::size(keys));

    keyboard.landed = true;
    onWayland.forwardKey({'y', 21, 0, false});
    EXPECT_EQ(wayland.log, (std::vector<std::string>{"key:121/29/0"}));
}

} // namespace
