#include "imengine/Fcitx5Field.h"

#include "platform/input/InputMethodProtocol.h"

#include <fcitx-utils/utf8.h>
#include <fcitx/inputcontext.h>

#include <glib.h>

namespace penwick::imengine {

namespace {

using fcitx::CapabilityFlag;
using fcitx::KeyState;

// The X core modifier bits, which the core and Penwick read.
constexpr uint32_t CoreStates = 0xff;
constexpr uint32_t Mod3 = 1 << 5;
constexpr uint32_t Mod4 = 1 << 6;
constexpr int EvdevOffset = 8;

std::u32string codePoints(const std::string& utf8) {
    glong count = 0;
    gunichar* characters = g_utf8_to_ucs4_fast(utf8.c_str(), glong(utf8.size()), &count);
    std::u32string text(characters, characters + count);
    g_free(characters);
    return text;
}

std::string utf8Of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text)
        out += fcitx::utf8::UCS4ToUTF8(uint32_t(c));
    return out;
}

} // namespace

KeyEvent keyEventOf(const fcitx::Key& key, bool released) {
    const uint32_t states = uint32_t(key.states());
    uint32_t state = states & CoreStates;
    if (states & uint32_t(KeyState::Super2))
        state |= Mod4;
    if (states & uint32_t(KeyState::Hyper2))
        state |= Mod3;
    const uint32_t keycode = key.code() > EvdevOffset ? uint32_t(key.code() - EvdevOffset) : 0;
    return {uint32_t(key.sym()), keycode, state, released};
}

fcitx::Key fcitxKeyOf(const KeyEvent& key) {
    return fcitx::Key(fcitx::KeySym(key.keyval), fcitx::KeyStates(key.state & CoreStates),
                      key.keycode ? int(key.keycode) + EvdevOffset : 0);
}

std::string typedText(const fcitx::Key& key) {
    if (key.states() &
        fcitx::KeyStates{KeyState::Ctrl, KeyState::Alt, KeyState::Super, KeyState::Super2})
        return {};
    const uint32_t c = fcitx::Key::keySymToUnicode(key.sym());
    if (c < 0x20 || c == 0x7f || !fcitx::utf8::UCS4IsValid(c))
        return {};
    return fcitx::utf8::UCS4ToUTF8(c);
}

unsigned ibusPurposeOf(fcitx::CapabilityFlags flags) {
    namespace P = InputMethodProtocol;
    const bool numeric =
        flags.testAny(fcitx::CapabilityFlags{CapabilityFlag::Digit, CapabilityFlag::Number});
    if (flags.test(CapabilityFlag::Password))
        return numeric ? P::PurposePin : P::PurposePassword;
    if (flags.test(CapabilityFlag::Sensitive))
        return P::PurposePassword;
    // IBus's other purposes, in its numbering: terminal, e-mail, URL, phone, number, digits,
    // name, alpha.
    const std::pair<CapabilityFlag, unsigned> purposes[] = {
        {CapabilityFlag::Terminal, 10}, {CapabilityFlag::Email, 6},  {CapabilityFlag::Url, 5},
        {CapabilityFlag::Dialable, 4},  {CapabilityFlag::Number, 3}, {CapabilityFlag::Digit, 2},
        {CapabilityFlag::Name, 7},      {CapabilityFlag::Alpha, 1},
    };
    for (const auto& [flag, purpose] : purposes) {
        if (flags.test(flag))
            return purpose;
    }
    return 0;
}

unsigned ibusCapabilitiesOf(fcitx::CapabilityFlags flags) {
    // IBus's preedit, focus and surrounding-text capabilities.
    unsigned capabilities = 1u << 3;
    if (flags.test(CapabilityFlag::Preedit))
        capabilities |= 1u << 0;
    if (flags.test(CapabilityFlag::SurroundingText))
        capabilities |= 1u << 5;
    return capabilities;
}

std::string clientNameOf(const fcitx::InputContext& context) {
    const std::string frontend = context.frontend();
    if (frontend == "xim")
        return context.program().empty() ? "xim" : "xim:" + context.program();
    return "fcitx5-" + frontend + (context.program().empty() ? "" : ":" + context.program());
}

bool Fcitx5Field::offersSurrounding() const {
    return m_surroundingTold && m_context.capabilityFlags().test(CapabilityFlag::SurroundingText) &&
           m_context.surroundingText().isValid();
}

void Fcitx5Field::forwardKey(const KeyEvent& key) {
    constexpr uint32_t Modifiers = (1 << 0) | (1 << 2) | (1 << 3) | Mod4;
    if (m_modified && key.keycode && std::string(m_context.frontend()) == "wayland_v2") {
        // Shift, Control, Alt, Meta and Super, on either side.
        if (key.keyval >= 0xffe1 && key.keyval <= 0xffee)
            return;
        if (key.released) {
            if (m_tapped.erase(key.keycode))
                return;
        } else if (((key.state & Modifiers) || m_modified->inFlight()) && m_modified->tap(key)) {
            m_tapped.insert(key.keycode);
            return;
        }
    }
    m_context.forwardKey(fcitxKeyOf(key), key.released);
}

void Fcitx5Field::commit(const std::string& utf8) {
    m_context.commitString(utf8);
    // What the field holds now, until it tells it itself.
    if (offersSurrounding()) {
        fcitx::SurroundingText& surrounding = m_context.surroundingText();
        std::u32string text = codePoints(surrounding.text());
        const unsigned cursor = std::min<unsigned>(surrounding.cursor(), unsigned(text.size()));
        const std::u32string added = codePoints(utf8);
        text.insert(cursor, added);
        const unsigned after = cursor + unsigned(added.size());
        surrounding.setText(utf8Of(text), after, after);
    }
}

bool Fcitx5Field::deleteBeforeCaret(unsigned characters) {
    if (!offersSurrounding())
        return false;
    const unsigned cursor = m_context.surroundingText().cursor();
    m_context.deleteSurroundingText(-int(characters), characters);
    // Fcitx keeps its copy of the text as it was; the core reads it before the next erase.
    fcitx::SurroundingText& surrounding = m_context.surroundingText();
    if (surrounding.cursor() == cursor) {
        const unsigned taken = std::min(characters, cursor);
        surrounding.deleteText(-int(taken), taken);
    }
    return true;
}

std::optional<std::u32string> Fcitx5Field::textBeforeCaret() const {
    if (!offersSurrounding())
        return std::nullopt;
    const fcitx::SurroundingText& surrounding = m_context.surroundingText();
    const std::u32string text = codePoints(surrounding.text());
    return text.substr(0, std::min<size_t>(surrounding.cursor(), text.size()));
}

bool Fcitx5Field::isPrivate() const {
    return m_context.capabilityFlags().testAny(CapabilityFlag::PasswordOrSensitive);
}

} // namespace penwick::imengine
