#include "imengine/EngineCore.h"

#include <algorithm>
#include <cstring>

namespace penwick::imengine {

namespace {

using InputMethodProtocol::Destination;
using InputMethodProtocol::KeyTaken;

constexpr uint32_t ShiftMask = 1 << 0;
constexpr uint32_t ControlMask = 1 << 2;
constexpr uint32_t Mod1Mask = 1 << 3;
constexpr uint32_t Mod4Mask = 1 << 6;
// IBus marks the releases it reports with this bit of the state.
constexpr uint32_t ReleaseMask = 1u << 30;

constexpr uint32_t BackSpace = 0xff08;

// Where the US layout puts each key Penwick types, by evdev keycode: what a field without an
// input method of its own (an X11 program through XIM) needs to read a forwarded key.
struct KeyPlace {
    uint32_t keyval;
    uint32_t keycode;
    bool shifted;
};
constexpr KeyPlace UsLayout[] = {
    {'1', 2, false},      {'2', 3, false},      {'3', 4, false},      {'4', 5, false},
    {'5', 6, false},      {'6', 7, false},      {'7', 8, false},      {'8', 9, false},
    {'9', 10, false},     {'0', 11, false},     {'-', 12, false},     {'=', 13, false},
    {'!', 2, true},       {'@', 3, true},       {'#', 4, true},       {'$', 5, true},
    {'%', 6, true},       {'^', 7, true},       {'&', 8, true},       {'*', 9, true},
    {'(', 10, true},      {')', 11, true},      {'_', 12, true},      {'+', 13, true},
    {'q', 16, false},     {'w', 17, false},     {'e', 18, false},     {'r', 19, false},
    {'t', 20, false},     {'y', 21, false},     {'u', 22, false},     {'i', 23, false},
    {'o', 24, false},     {'p', 25, false},     {'[', 26, false},     {']', 27, false},
    {'{', 26, true},      {'}', 27, true},      {'a', 30, false},     {'s', 31, false},
    {'d', 32, false},     {'f', 33, false},     {'g', 34, false},     {'h', 35, false},
    {'j', 36, false},     {'k', 37, false},     {'l', 38, false},     {';', 39, false},
    {'\'', 40, false},    {'`', 41, false},     {':', 39, true},      {'"', 40, true},
    {'~', 41, true},      {'\\', 43, false},    {'|', 43, true},      {'z', 44, false},
    {'x', 45, false},     {'c', 46, false},     {'v', 47, false},     {'b', 48, false},
    {'n', 49, false},     {'m', 50, false},     {',', 51, false},     {'.', 52, false},
    {'/', 53, false},     {'<', 51, true},      {'>', 52, true},      {'?', 53, true},
    {' ', 57, false},     {0xff1b, 1, false},   {0xff08, 14, false},  {0xff09, 15, false},
    {0xff0d, 28, false},  {0xff8d, 96, false},  {0xff63, 110, false}, {0xffff, 111, false},
    {0xff50, 102, false}, {0xff57, 107, false}, {0xff52, 103, false}, {0xff54, 108, false},
    {0xff51, 105, false}, {0xff53, 106, false}, {0xff55, 104, false}, {0xff56, 109, false},
    {0xffe1, 42, false},  {0xffe2, 54, false},  {0xffe3, 29, false},  {0xffe4, 97, false},
    {0xffe9, 56, false},  {0xffea, 100, false}, {0xffeb, 125, false},
};

std::optional<KeyPlace> usPlace(uint32_t keyval) {
    if (keyval >= 'A' && keyval <= 'Z')
        return KeyPlace{keyval, usPlace(keyval + ('a' - 'A'))->keycode, true};
    for (const KeyPlace& place : UsLayout) {
        if (place.keyval == keyval)
            return place;
    }
    return std::nullopt;
}

bool isCombining(char32_t c) {
    // Combining marks, variation selectors, the zero-width joiner and emoji modifiers join the
    // character before them; a character after a joiner joins it too.
    return (c >= 0x0300 && c <= 0x036f) || (c >= 0x1ab0 && c <= 0x1aff) ||
           (c >= 0x1dc0 && c <= 0x1dff) || (c >= 0x20d0 && c <= 0x20ff) ||
           (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xfe20 && c <= 0xfe2f) || c == 0x200d ||
           (c >= 0x1f3fb && c <= 0x1f3ff) || (c >= 0xe0100 && c <= 0xe01ef);
}

uint32_t downKey(const KeyEvent& key) {
    return key.keycode != 0 ? key.keycode : 0x80000000u | key.keyval;
}

} // namespace

EngineCore::EngineCore(PenwickLink& link, Timers& timers) : m_link(link), m_timers(timers) {}

EngineCore::~EngineCore() {
    if (m_holdTimer)
        m_timers.cancel(*m_holdTimer);
    if (m_settleTimer)
        m_timers.cancel(*m_settleTimer);
}

void EngineCore::focus(uint64_t context, Field* field) {
    m_context = context;
    m_field = field;
    if (field)
        pump();
}

void EngineCore::unfocus(uint64_t context) {
    if (m_context == context)
        m_field = nullptr;
}

void EngineCore::forget(uint64_t context) {
    unfocus(context);
}

std::optional<uint64_t> EngineCore::focusedContext() const {
    return m_field ? std::optional<uint64_t>(m_context) : std::nullopt;
}

void EngineCore::tell(uint64_t context, const KeyEvent& key, const std::string& text,
                      KeyTaken taken, bool privateField) {
    if (!m_observing || privateField)
        return;
    m_link.key(context, key, text, taken);
}

bool EngineCore::processKey(uint64_t context, const KeyEvent& key, const std::string& text) {
    const bool privateField = m_field && m_context == context && m_field->isPrivate();
    if (!key.released && key.keycode != 0 && !(key.state & (ControlMask | Mod1Mask | Mod4Mask)))
        m_learnedKeycodes[key.keyval] = key.keycode;
    const uint32_t down = downKey(key);
    if (key.released) {
        // A key taken at its press is taken at its release, whatever happened since.
        if (m_takenDown.erase(down) == 0) {
            tell(context, key, text, KeyTaken::passed, privateField);
            return false;
        }
        if (m_holding) {
            m_held.push_back(key);
            tell(context, key, text, KeyTaken::held, privateField);
        } else {
            tell(context, key, text, KeyTaken::panel, privateField);
        }
        return true;
    }
    if (m_holding) {
        m_takenDown.insert(down);
        m_held.push_back(key);
        tell(context, key, text, KeyTaken::held, privateField);
        return true;
    }
    const bool plain = !(key.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask));
    if (plain && !privateField && m_panelKeys.count(key.keyval)) {
        m_takenDown.insert(down);
        tell(context, key, text, KeyTaken::panel, false);
        return true;
    }
    tell(context, key, text, KeyTaken::passed, privateField);
    // The field handles a key it is given back after whatever the engine does at once: a
    // deletion or commit must wait until it had time to.
    notePassedOn();
    return false;
}

void EngineCore::notePassedOn() {
    m_forwardedRecently = true;
    if (m_settleTimer)
        m_timers.cancel(*m_settleTimer);
    m_settleTimer = m_timers.after(CommitSettleMs, [this] {
        m_settleTimer.reset();
        m_forwardedRecently = false;
        pump();
    });
}

void EngineCore::setObserving(bool observing) {
    m_observing = observing;
    if (!observing)
        m_panelKeys.clear();
}

void EngineCore::setPanelKeys(const std::vector<uint32_t>& keyvals) {
    m_panelKeys = std::set<uint32_t>(keyvals.begin(), keyvals.end());
}

void EngineCore::hold(uint32_t serial) {
    if (m_holding) {
        m_link.done(serial, true, {});
        return;
    }
    // Without a field there is nothing to keep keys from: they reach whatever takes them.
    if (!m_field) {
        m_link.marker(Destination::target);
        m_link.done(serial, false, "No text field has the keyboard focus.");
        return;
    }
    m_holding = true;
    m_held.clear();
    m_link.marker(Destination::held);
    m_holdTimer = m_timers.after(HoldLimitMs, [this] {
        m_holdTimer.reset();
        if (!m_holding)
            return;
        Step end;
        end.kind = Step::Kind::endHold;
        enqueue(std::move(end));
    });
    m_link.done(serial, true, {});
}

std::vector<KeyEvent> EngineCore::pressAndRelease(const std::vector<KeyEvent>& keys) const {
    std::vector<KeyEvent> events;
    for (KeyEvent key : keys) {
        const auto place = usPlace(key.keyval);
        if (key.keycode == 0)
            key.keycode = keycodeFor(key.keyval);
        // A character the US layout types with Shift needs it where the field reads the key
        // through its keycode.
        if (place && place->shifted && !m_learnedKeycodes.count(key.keyval))
            key.state |= ShiftMask;
        key.state &= ~ReleaseMask;
        key.released = false;
        events.push_back(key);
        key.released = true;
        key.state |= ReleaseMask;
        events.push_back(key);
    }
    return events;
}

void EngineCore::release(uint32_t serial, const std::vector<KeyEvent>& typeFirst) {
    Step first;
    first.kind = Step::Kind::forward;
    first.keys = pressAndRelease(typeFirst);
    enqueue(std::move(first));
    Step end;
    end.kind = Step::Kind::endHold;
    end.serial = serial;
    enqueue(std::move(end));
}

void EngineCore::tap(uint32_t serial, const std::vector<KeyEvent>& keys) {
    Step step;
    step.kind = Step::Kind::forward;
    step.keys = pressAndRelease(keys);
    step.serial = serial;
    enqueue(std::move(step));
}

void EngineCore::erase(uint32_t serial, unsigned characters) {
    Step step;
    step.kind = Step::Kind::erase;
    step.count = characters;
    step.serial = serial;
    enqueue(std::move(step));
}

void EngineCore::commit(uint32_t serial, const std::string& text) {
    Step step;
    step.kind = Step::Kind::commit;
    step.text = text;
    step.serial = serial;
    enqueue(std::move(step));
}

void EngineCore::disconnect() {
    m_observing = false;
    m_panelKeys.clear();
    // The user's keys are never kept: what waited goes to the field.
    if (m_holding) {
        Step end;
        end.kind = Step::Kind::endHold;
        enqueue(std::move(end));
    }
}

uint32_t EngineCore::keycodeFor(uint32_t keyval) const {
    if (const auto found = m_learnedKeycodes.find(keyval); found != m_learnedKeycodes.end())
        return found->second;
    if (const auto place = usPlace(keyval))
        return place->keycode;
    return 0;
}

unsigned EngineCore::codePointsOfLast(const std::u32string& text, unsigned graphemes) {
    size_t end = text.size();
    unsigned taken = 0;
    while (graphemes > 0 && end > 0) {
        size_t start = end - 1;
        while (start > 0 && (isCombining(text[start]) || text[start - 1] == 0x200d))
            --start;
        taken += unsigned(end - start);
        end = start;
        --graphemes;
    }
    return taken + graphemes;
}

void EngineCore::enqueue(Step step) {
    m_steps.push_back(std::move(step));
    pump();
}

void EngineCore::pump() {
    while (!m_steps.empty()) {
        if (!run(m_steps.front()))
            return;
        m_steps.pop_front();
    }
}

void EngineCore::forwardNow(const KeyEvent& key) {
    m_field->forwardKey(key);
    notePassedOn();
}

void EngineCore::endHoldNow() {
    for (const KeyEvent& key : m_held)
        forwardNow(key);
    m_held.clear();
    m_holding = false;
    if (m_holdTimer) {
        m_timers.cancel(*m_holdTimer);
        m_holdTimer.reset();
    }
    m_link.marker(Destination::ended);
}

bool EngineCore::run(const Step& step) {
    const auto finish = [&](bool ok, const std::string& reason) {
        if (step.serial != 0)
            m_link.done(step.serial, ok, reason);
        return true;
    };
    static const std::string noField = "No text field has the keyboard focus.";
    switch (step.kind) {
    case Step::Kind::forward:
        if (!m_field)
            return finish(false, noField);
        for (const KeyEvent& key : step.keys)
            forwardNow(key);
        return finish(true, {});
    case Step::Kind::erase: {
        if (!m_field)
            return finish(false, noField);
        if (step.count == 0)
            return finish(true, {});
        // The field's own deletion acts at once: keys forwarded before it must land first. A
        // field that told less text than the keyword never told its text (GNOME Shell offers
        // the deletion for every field it relays, foot's too, which tells none and ignores it):
        // BackSpaces reach it.
        const std::optional<std::u32string> before = m_field->textBeforeCaret();
        if (before && before->size() >= step.count) {
            if (m_forwardedRecently)
                return false;
            if (m_field->deleteBeforeCaret(codePointsOfLast(*before, step.count)))
                return finish(true, {});
        }
        const KeyEvent backSpace{BackSpace, keycodeFor(BackSpace), 0, false};
        for (const KeyEvent& key : pressAndRelease(std::vector<KeyEvent>(step.count, backSpace)))
            forwardNow(key);
        return finish(true, {});
    }
    case Step::Kind::commit:
        if (!m_field)
            return finish(false, noField);
        if (m_forwardedRecently)
            return false;
        m_field->commit(step.text);
        return finish(true, {});
    case Step::Kind::endHold:
        if (!m_holding)
            return finish(true, {});
        if (!m_field) {
            // Nowhere to type them: the hold still ends, and says what was lost.
            const bool lost = !m_held.empty();
            m_held.clear();
            m_holding = false;
            if (m_holdTimer) {
                m_timers.cancel(*m_holdTimer);
                m_holdTimer.reset();
            }
            m_link.marker(Destination::ended);
            return finish(!lost, lost ? "The keys typed meanwhile had no field to go to." : "");
        }
        endHoldNow();
        return finish(true, {});
    }
    return true;
}

} // namespace penwick::imengine
