#pragma once

#include "platform/input/InputMethodProtocol.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace penwick::imengine {

// A key as the input method delivers it: X keysym, evdev keycode, X modifier state.
struct KeyEvent {
    uint32_t keyval = 0;
    uint32_t keycode = 0;
    uint32_t state = 0;
    bool released = false;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The text field in focus, as the input method lets an engine act on it.
class Field {
public:
    virtual ~Field() = default;
    // Sends a key on to the field as if typed; the field handles it after what it has queued.
    virtual void forwardKey(const KeyEvent& key) = 0;
    // Types `utf8` into the field at once.
    virtual void commit(const std::string& utf8) = 0;
    // Deletes `characters` code points before the caret through the field's own deletion; false
    // when the field offers none.
    virtual bool deleteBeforeCaret(unsigned characters) = 0;
    // The text before the caret as the field last told it, when it tells it.
    virtual std::optional<std::u32string> textBeforeCaret() const = 0;
    // A password or PIN field: its keys are told to nobody.
    virtual bool isPrivate() const = 0;
};

// The running Penwick, as the engine reaches it.
class PenwickLink {
public:
    virtual ~PenwickLink() = default;
    virtual void key(uint64_t context, const KeyEvent& key, const std::string& text,
                     InputMethodProtocol::KeyTaken taken) = 0;
    virtual void marker(InputMethodProtocol::Destination destination) = 0;
    virtual void done(uint32_t serial, bool ok, const std::string& reason) = 0;
};

// One-shot timers of the engine's main loop.
class Timers {
public:
    virtual ~Timers() = default;
    virtual uint64_t after(int milliseconds, std::function<void()> action) = 0;
    virtual void cancel(uint64_t timer) = 0;
};

// The engine's whole behaviour, apart from the input method and the bus: which keys it takes
// from the field, what it tells Penwick, and the order in which Penwick's commands reach the
// field. Runs on the engine's main loop.
//
// It passes every key on, except the suggestion panel's keys while Penwick says the panel shows
// and every key while a hold lasts; those it tells Penwick (and replays a hold's keys at its
// end). A field handles the keys the engine passed on or forwarded after an immediate commit or
// deletion it receives later, so those wait CommitSettle after the last such key: the keyword's
// last letters are in, and its BackSpaces out, before the template goes in.
class EngineCore {
public:
    static constexpr int CommitSettleMs = 60;
    // A hold Penwick never ends (it stopped, its bus went away) ends by itself.
    static constexpr int HoldLimitMs = 5000;

    EngineCore(PenwickLink& link, Timers& timers);
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    // The field with the focus now; none after unfocus().
    void focus(uint64_t context, Field* field);
    void unfocus(uint64_t context);
    // A field went away.
    void forget(uint64_t context);
    bool hasFocus() const { return m_field != nullptr; }
    std::optional<uint64_t> focusedContext() const;

    // One key of field `context`, with what it types; true when the engine keeps it from the
    // field.
    bool processKey(uint64_t context, const KeyEvent& key, const std::string& text);

    // Penwick's commands.
    void setObserving(bool observing);
    bool isObserving() const { return m_observing; }
    void setPanelKeys(const std::vector<uint32_t>& keyvals);
    void hold(uint32_t serial);
    void release(uint32_t serial, const std::vector<KeyEvent>& typeFirst);
    void tap(uint32_t serial, const std::vector<KeyEvent>& keys);
    void erase(uint32_t serial, unsigned characters);
    void commit(uint32_t serial, const std::string& text);
    // Penwick went away: the hold ends, the panel keys go back, nothing more is told.
    void disconnect();

    bool isHolding() const { return m_holding; }
    // A key the engine typed by a way of its own reached the field: what waits for the field to
    // settle waits from now.
    void keyLanded() { notePassedOn(); }

    // The evdev keycode that types `keyval`, from the keys seen so far or the US layout.
    uint32_t keycodeFor(uint32_t keyval) const;
    // Code points of the last `graphemes` characters of `text` (a mark or joiner stays with the
    // character before it).
    static unsigned codePointsOfLast(const std::u32string& text, unsigned graphemes);

private:
    struct Step {
        enum class Kind { forward, erase, commit, endHold } kind = Kind::forward;
        std::vector<KeyEvent> keys;
        std::string text;
        unsigned count = 0;
        uint32_t serial = 0;
    };

    void enqueue(Step step);
    void pump();
    bool run(const Step& step);
    void forwardNow(const KeyEvent& key);
    void notePassedOn();
    void endHoldNow();
    std::vector<KeyEvent> pressAndRelease(const std::vector<KeyEvent>& keys) const;
    void tell(uint64_t context, const KeyEvent& key, const std::string& text,
              InputMethodProtocol::KeyTaken taken, bool privateField);

    PenwickLink& m_link;
    Timers& m_timers;
    Field* m_field = nullptr;
    uint64_t m_context = 0;
    bool m_observing = false;
    std::set<uint32_t> m_panelKeys;
    bool m_holding = false;
    std::vector<KeyEvent> m_held;
    std::optional<uint64_t> m_holdTimer;
    // Presses the engine took, by keycode (keyval where there is none): their releases too.
    std::set<uint32_t> m_takenDown;
    std::map<uint32_t, uint32_t> m_learnedKeycodes;
    std::deque<Step> m_steps;
    // A key went on to the field less than CommitSettle ago.
    bool m_forwardedRecently = false;
    std::optional<uint64_t> m_settleTimer;
};

} // namespace penwick::imengine
