#include "imengine/EngineCore.h"
#include "imengine/EngineFakes.h"
#include "imengine/EngineLayouts.h"

#include <gtest/gtest.h>

#include <map>

using namespace penwick::imengine;
using namespace penwick::imengine::test;
using penwick::InputMethodProtocol::Destination;
using penwick::InputMethodProtocol::KeyTaken;

namespace {

constexpr uint32_t Release = 1u << 30;

// A field that writes down what reached it, in the order it would show it: forwarded keys wait
// in its queue (as a toolkit's event queue) until it runs, an immediate commit or deletion acts
// at once.
struct FakeField final : Field {
    std::u32string text;
    bool surrounding = false;
    bool privateField = false;
    std::vector<std::string> log;

    void forwardKey(const KeyEvent& key) override {
        if (key.released)
            return;
        log.push_back("key:" + std::to_string(key.keyval) + "/" + std::to_string(key.keycode) +
                      "/" + std::to_string(key.state));
    }
    void commit(const std::string& utf8) override { log.push_back("commit:" + utf8); }
    bool deleteBeforeCaret(unsigned characters) override {
        if (!surrounding)
            return false;
        log.push_back("delete:" + std::to_string(characters));
        return true;
    }
    std::optional<std::u32string> textBeforeCaret() const override {
        return surrounding ? std::optional<std::u32string>(text) : std::nullopt;
    }
    bool isPrivate() const override { return privateField; }
};

struct Engine {
    FakeLink link;
    FakeTimers timers;
    FakeField field;
    EngineCore core{link, timers};

    Engine() {
        core.focus(1, &field);
        core.setObserving(true);
    }
    bool press(uint32_t keyval, uint32_t keycode = 30, uint32_t state = 0,
               const std::string& text = {}) {
        return core.processKey(1, {keyval, keycode, state, false}, text);
    }
    bool release(uint32_t keyval, uint32_t keycode = 30) {
        return core.processKey(1, {keyval, keycode, Release, true}, {});
    }
};

} // namespace

// Every key goes on to the field and is told to Penwick; nothing is told while Penwick does not
// observe, and nothing of a password field ever.
TEST(EngineCore, PassesKeysOnAndTellsThemOnlyWhileObserved) {
    Engine e;
    EXPECT_FALSE(e.press('a', 30, 0, "a"));
    EXPECT_FALSE(e.release('a'));
    ASSERT_EQ(e.link.keys.size(), 2u);
    EXPECT_EQ(e.link.keys[0].text, "a");
    EXPECT_EQ(e.link.keys[0].taken, KeyTaken::passed);
    EXPECT_TRUE(e.link.keys[1].released);

    e.core.setObserving(false);
    EXPECT_FALSE(e.press('b', 48, 0, "b"));
    e.core.setObserving(true);
    e.field.privateField = true;
    EXPECT_FALSE(e.press('c', 46, 0, "c"));
    EXPECT_EQ(e.link.keys.size(), 2u);
}

// The panel's keys are kept from the field while Penwick says the panel shows, pressed without a
// modifier, and so are their releases (even after the panel went); nothing else is, and a
// password field keeps even those.
TEST(EngineCore, TakesThePanelKeysOnlyWhileThePanelShows) {
    Engine e;
    constexpr uint32_t Down = 0xff54;
    constexpr uint32_t Return = 0xff0d;
    e.core.setPanelKeys({Down, Return});
    EXPECT_TRUE(e.press(Down, 108));
    e.core.setPanelKeys({});
    EXPECT_TRUE(e.release(Down, 108));
    EXPECT_EQ(e.link.keys.back().taken, KeyTaken::panel);

    e.core.setPanelKeys({Down, Return});
    EXPECT_FALSE(e.press(Return, 28, 1 /* Shift */));
    EXPECT_FALSE(e.press('x', 45, 0, "x"));
    e.field.privateField = true;
    EXPECT_FALSE(e.press(Down, 108));
    e.field.privateField = false;
    // Penwick stopping observing gives the keys back.
    e.core.setObserving(false);
    EXPECT_FALSE(e.press(Down, 108));
}

// A hold keeps every key from the field, marked where it began; its release types the keys Penwick
// names first, then the held ones in order, and marks the end. Keys pressed before the hold are
// released to the field.
TEST(EngineCore, AHoldKeepsKeysAndTypesThemAfterWhatPenwickNames) {
    Engine e;
    EXPECT_FALSE(e.press('q', 16, 0, "q"));
    e.core.hold(7);
    EXPECT_EQ(e.link.markers, std::vector<Destination>{Destination::held});
    EXPECT_FALSE(e.release('q', 16));
    EXPECT_TRUE(e.press('x', 45, 0, "x"));
    EXPECT_TRUE(e.release('x', 45));
    EXPECT_TRUE(e.press('y', 21, 0, "y"));
    EXPECT_EQ(e.link.keys.back().taken, KeyTaken::held);
    EXPECT_TRUE(e.field.log.empty());

    e.core.release(8, {{'A', 0, 0, false}});
    EXPECT_EQ(e.field.log,
              (std::vector<std::string>{"key:65/30/1", "key:120/45/0", "key:121/21/0"}));
    EXPECT_EQ(e.link.markers, (std::vector<Destination>{Destination::held, Destination::ended}));
    EXPECT_EQ(std::get<0>(e.link.outcomes.back()), 8u);
    EXPECT_TRUE(std::get<1>(e.link.outcomes.back()));
    EXPECT_FALSE(e.core.isHolding());
    // The held key's release, after the hold, still belongs to the engine.
    EXPECT_TRUE(e.release('y', 21));
}

// A hold is never kept: Penwick going away, or forgetting it, gives the keys to the field; with
// no field in focus there is no hold to begin, and that is said.
TEST(EngineCore, AHoldNeverOutlivesPenwick) {
    {
        Engine e;
        e.core.hold(1);
        e.press('x', 45, 0, "x");
        e.core.disconnect();
        EXPECT_EQ(e.field.log, std::vector<std::string>{"key:120/45/0"});
        EXPECT_FALSE(e.press('z', 44, 0, "z"));
    }
    {
        Engine e;
        e.core.hold(1);
        e.press('x', 45, 0, "x");
        e.timers.advance(EngineCore::HoldLimitMs - 1);
        EXPECT_TRUE(e.field.log.empty());
        e.timers.advance(1);
        EXPECT_EQ(e.field.log, std::vector<std::string>{"key:120/45/0"});
        EXPECT_EQ(e.link.markers.back(), Destination::ended);
    }
    {
        Engine e;
        e.core.unfocus(1);
        e.core.hold(3);
        EXPECT_EQ(e.link.markers, std::vector<Destination>{Destination::target});
        EXPECT_FALSE(std::get<1>(e.link.outcomes.back()));
        EXPECT_FALSE(e.core.isHolding());
    }
}

// The keyword goes through the field's own deletion where it has one (counting code points of
// what the user sees as characters), else as BackSpace keys; either way the commit lands after
// the deletion: after forwarded keys it waits until they had time to land.
TEST(EngineCore, ErasesThroughTheFieldThenCommitsAfterTheKeysLanded) {
    {
        // The keyword's last key went on to the field just now: the field takes it after an
        // immediate deletion, which waits for it.
        Engine e;
        e.field.surrounding = true;
        e.field.text = U"Dear e\u0301;sg ";
        EXPECT_FALSE(e.press(' ', 57, 0, " "));
        e.core.erase(1, 5);
        e.core.commit(2, "Best regards");
        EXPECT_TRUE(e.field.log.empty());
        e.timers.advance(EngineCore::CommitSettleMs);
        EXPECT_EQ(e.field.log, (std::vector<std::string>{"delete:6", "commit:Best regards"}));
    }
    {
        Engine e;
        e.core.erase(1, 2);
        e.core.commit(2, "Hi");
        EXPECT_EQ(e.field.log, (std::vector<std::string>{"key:65288/14/0", "key:65288/14/0"}));
        e.timers.advance(EngineCore::CommitSettleMs - 1);
        EXPECT_EQ(e.field.log.size(), 2u);
        e.timers.advance(1);
        EXPECT_EQ(e.field.log.back(), "commit:Hi");
        EXPECT_EQ(e.link.outcomes.size(), 2u);
    }
    {
        // A field that offers its deletion but told none of its text (foot through GNOME
        // Shell): BackSpaces.
        Engine e;
        e.field.surrounding = true;
        e.field.text = U"";
        e.core.erase(1, 2);
        EXPECT_EQ(e.field.log, (std::vector<std::string>{"key:65288/14/0", "key:65288/14/0"}));
    }
    {
        // Held keys typed after a commit follow it at once: the field takes them after it.
        Engine e;
        e.field.surrounding = true;
        e.field.text = U"a;s";
        e.core.hold(1);
        e.press('x', 45, 0, "x");
        e.core.erase(2, 3);
        e.core.commit(3, "T");
        e.core.release(4, {});
        EXPECT_EQ(e.field.log, (std::vector<std::string>{"delete:3", "commit:T", "key:120/45/0"}));
    }
}

// Commands with no field in focus fail and say why; the paste key goes as a forwarded chord with
// the keycode a field reading keycodes needs.
TEST(EngineCore, CommandsTellHowTheyEnded) {
    Engine e;
    e.core.tap(5, {{'v', 0, 4 /* Control */, false}, {0xff63 /* Insert */, 0, 1, false}});
    EXPECT_EQ(e.field.log, (std::vector<std::string>{"key:118/47/4", "key:65379/110/1"}));
    EXPECT_EQ(e.link.outcomes.back(), std::make_tuple(5u, true, std::string()));
    e.core.unfocus(1);
    e.core.commit(6, "x");
    EXPECT_EQ(std::get<0>(e.link.outcomes.back()), 6u);
    EXPECT_FALSE(std::get<1>(e.link.outcomes.back()));
    EXPECT_FALSE(std::get<2>(e.link.outcomes.back()).empty());
}

TEST(EngineCore, CountsCodePointsOfCharacters) {
    struct Case {
        std::u32string text;
        unsigned graphemes;
        unsigned codePoints;
    };
    const Case cases[] = {
        {U";sg ", 4, 4},
        {U"ae\u0301", 1, 2},
        {U"x\U0001F44D\U0001F3FD", 1, 2},
        {U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1, 5},
        {U"ab", 5, 5}, // more than the field told: the rest as they come
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineCore::codePointsOfLast(c.text, c.graphemes), c.codePoints);
}

// One engine per layout the user has, read from the first place that names any.
TEST(EngineLayouts, OneEnginePerLayoutOfTheUser) {
    const auto none = [] { return std::optional<std::string>(); };
    LayoutSources gnome;
    gnome.gnomeSources = [] {
        return std::optional<std::string>(
            "[('xkb', 'us'), ('ibus', 'penwick-us'), ('xkb', 'de+nodeadkeys'), ('xkb', 'us')]");
    };
    gnome.kdeConfig = [] { return std::optional<std::string>("LayoutList=fr\n"); };
    const auto layouts = userLayouts(gnome);
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[1].engineName(), "penwick-de-nodeadkeys");
    EXPECT_EQ(layouts[1].longName(), "Penwick (de, nodeadkeys)");
    EXPECT_EQ(layoutOfEngine("penwick-de-nodeadkeys"), layouts[1]);

    LayoutSources kde;
    kde.gnomeSources = none;
    kde.kdeConfig = [] {
        return std::optional<std::string>("[Layout]\nLayoutList=fr,us\nVariantList=,dvorak\n");
    };
    EXPECT_EQ(userLayouts(kde), (std::vector<EngineLayout>{{"fr", ""}, {"us", "dvorak"}}));

    LayoutSources system;
    system.systemKeyboard = [] {
        return std::optional<std::string>("XKBMODEL=\"pc105\"\nXKBLAYOUT=\"gb,$(rm)\"\n");
    };
    EXPECT_EQ(userLayouts(system), (std::vector<EngineLayout>{{"gb", ""}}));
    EXPECT_EQ(userLayouts({}), (std::vector<EngineLayout>{{"us", ""}}));
    EXPECT_FALSE(layoutOfEngine("xkb:us::eng").has_value());
}
