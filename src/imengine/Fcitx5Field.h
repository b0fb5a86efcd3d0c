#pragma once

#include "imengine/EngineCore.h"

#include <fcitx-utils/capabilityflags.h>
#include <fcitx-utils/key.h>

#include <set>
#include <string>

namespace fcitx {
class InputContext;
}

namespace penwick::imengine {

// Fcitx5's keys as the core reads them, and back: X keycodes (evdev + 8) become evdev ones, the
// toolkits' virtual Super counts as Mod4, and fcitx's own state bits (repeat, handled) go.
KeyEvent keyEventOf(const fcitx::Key& key, bool released);
fcitx::Key fcitxKeyOf(const KeyEvent& key);
// What a key typed with no command modifier types, as UTF-8; empty for keys that type nothing.
std::string typedText(const fcitx::Key& key);

// What Penwick is told of a field, in IBus's numbers as the protocol carries them: its content
// purpose (password, PIN, terminal, ...) and its capabilities (surrounding text, preedit).
unsigned ibusPurposeOf(fcitx::CapabilityFlags flags);
unsigned ibusCapabilitiesOf(fcitx::CapabilityFlags flags);
// The input method's name for the program: "xim" for an X11 program through Fcitx5's XIM
// server, else "fcitx5-FRONTEND:PROGRAM".
std::string clientNameOf(const fcitx::InputContext& context);

// Where a key that needs its modifiers held goes instead of Fcitx5's forwarding.
class ModifiedKeys {
public:
    virtual ~ModifiedKeys() = default;
    // Presses and releases `key` with the modifiers its state names; false when it cannot.
    virtual bool tap(const KeyEvent& key) = 0;
    // Keys it typed have not reached the field yet: later keys follow them the same way.
    virtual bool inFlight() const = 0;
};

// A text field of Fcitx5's (one input context) as the core acts on it.
//
// Fcitx5's Wayland input-method frontend forwards a key without the modifiers it names, so on
// that frontend a key with modifiers (the paste key, a capital letter typed during a hold) goes
// to `modified` instead, when there is one, pressed and released at its press, and so do the
// keys after it until it has landed; the modifier keys themselves go nowhere, their keys carry
// them.
class Fcitx5Field final : public Field {
public:
    explicit Fcitx5Field(fcitx::InputContext& context, ModifiedKeys* modified = nullptr)
        : m_context(context), m_modified(modified) {}

    fcitx::InputContext& context() const { return m_context; }
    // The field tells its text around the caret: it told it since it took the focus. Fcitx5
    // keeps the text of a Wayland field that had the focus before for the next (its one input
    // context serves them all), and a field that tells none would lose nothing to a deletion.
    bool offersSurrounding() const;
    void setSurroundingTold(bool told) { m_surroundingTold = told; }

    void forwardKey(const KeyEvent& key) override;
    void commit(const std::string& utf8) override;
    bool deleteBeforeCaret(unsigned characters) override;
    std::optional<std::u32string> textBeforeCaret() const override;
    bool isPrivate() const override;

private:
    fcitx::InputContext& m_context;
    ModifiedKeys* m_modified;
    bool m_surroundingTold = false;
    // Keys `modified` typed at their press, by keycode: their releases go nowhere.
    std::set<uint32_t> m_tapped;
};

} // namespace penwick::imengine
