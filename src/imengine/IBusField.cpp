#include "imengine/IBusField.h"

#include <cstring>
#include <string>

namespace penwick::imengine {

namespace {

EngineProcess g_process;
uint64_t g_lastContext = 0;

class IBusField;

} // namespace

void setEngineProcess(EngineProcess process) {
    g_process = process;
}

} // namespace penwick::imengine

using penwick::imengine::EngineProcess;

struct PenwickEngine {
    IBusEngine parent;
    penwick::imengine::Field* field;
    uint64_t context;
    bool focused;
    std::string* client;
    std::u32string* surrounding;
    unsigned cursor;
    // The field told its text since it took the focus: until then `surrounding` is not its.
    bool toldSurrounding;
    unsigned purpose;
    unsigned hints;
};

struct PenwickEngineClass {
    IBusEngineClass parent;
};

G_DEFINE_TYPE(PenwickEngine, penwick_engine, IBUS_TYPE_ENGINE)

namespace penwick::imengine {

namespace {

constexpr uint32_t CommandModifiers = IBUS_CONTROL_MASK | IBUS_MOD1_MASK | IBUS_MOD4_MASK;

std::string utf8Of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        gchar buffer[6];
        const gint n = g_unichar_to_utf8(gunichar(c), buffer);
        out.append(buffer, size_t(n));
    }
    return out;
}

class IBusField final : public Field {
public:
    explicit IBusField(PenwickEngine* engine) : m_engine(engine) {}

    IBusEngine* engine() const { return IBUS_ENGINE(m_engine); }
    bool offersSurrounding() const {
        return engine()->client_capabilities & IBUS_CAP_SURROUNDING_TEXT;
    }

    void forwardKey(const KeyEvent& key) override {
        // IBus's Wayland front end forwards a key to KWin as a key symbol, and KWin 5.27 hands
        // a text-input program all but a few (BackSpace, Return, the arrows) as a key code it
        // does not know; GNOME Shell 43 hands it on without its modifiers (a Shift+h types
        // "h"): what a key types is committed instead, in the same order.
        if ((*m_engine->client == "wayland" || *m_engine->client == "gnome-shell") &&
            !(key.state & CommandModifiers)) {
            const gunichar c = ibus_keyval_to_unicode(key.keyval);
            if (c >= 0x20 && c != 0x7f && g_unichar_validate(c)) {
                if (!key.released)
                    ibus_engine_commit_text(
                        engine(),
                        ibus_text_new_from_string(utf8Of(std::u32string(1, char32_t(c))).c_str()));
                return;
            }
        }
        ibus_engine_forward_key_event(engine(), key.keyval, key.keycode,
                                      key.state | (key.released ? IBUS_RELEASE_MASK : 0));
    }
    void commit(const std::string& utf8) override {
        ibus_engine_commit_text(engine(), ibus_text_new_from_string(utf8.c_str()));
        // What the field holds now, until it says so itself.
        if (m_engine->surrounding) {
            glong count = 0;
            gunichar* added = g_utf8_to_ucs4_fast(utf8.c_str(), -1, &count);
            m_engine->surrounding->insert(m_engine->cursor, std::u32string(added, added + count));
            m_engine->cursor += unsigned(count);
            g_free(added);
        }
    }
    bool deleteBeforeCaret(unsigned characters) override {
        if (!offersSurrounding())
            return false;
        ibus_engine_delete_surrounding_text(engine(), -int(characters), characters);
        if (m_engine->surrounding) {
            const unsigned taken = std::min(characters, m_engine->cursor);
            m_engine->surrounding->erase(m_engine->cursor - taken, taken);
            m_engine->cursor -= taken;
        }
        return true;
    }
    std::optional<std::u32string> textBeforeCaret() const override {
        if (!offersSurrounding() || !m_engine->surrounding || !m_engine->toldSurrounding)
            return std::nullopt;
        return m_engine->surrounding->substr(0, m_engine->cursor);
    }
    bool isPrivate() const override {
        return m_engine->purpose == InputMethodProtocol::PurposePassword ||
               m_engine->purpose == InputMethodProtocol::PurposePin;
    }

private:
    PenwickEngine* m_engine;
};

PenwickEngine* self(IBusEngine* engine) {
    return reinterpret_cast<PenwickEngine*>(engine);
}

void tellFocus(PenwickEngine* engine, bool focused) {
    if (!g_process.link)
        return;
    g_process.link->focus(engine->context, focused, *engine->client, engine->purpose, engine->hints,
                          IBUS_ENGINE(engine)->client_capabilities);
}

// The daemon keeps one context for every field a compositor relays (GNOME Shell's): the text
// the last field told (or the engine committed into it) is not the next one's, which may tell
// none (foot). Forgotten when the focus goes, as a field tells its text after it comes.
void forgetSurrounding(PenwickEngine* engine) {
    engine->surrounding->clear();
    engine->cursor = 0;
    engine->toldSurrounding = false;
}

void takeFocus(PenwickEngine* engine) {
    engine->focused = true;
    if (g_process.core)
        g_process.core->focus(engine->context, engine->field);
    tellFocus(engine, true);
}

void loseFocus(PenwickEngine* engine) {
    if (!engine->focused)
        return;
    engine->focused = false;
    forgetSurrounding(engine);
    if (g_process.core)
        g_process.core->unfocus(engine->context);
    tellFocus(engine, false);
}

bool shares(PenwickEngine* engine) {
    return g_process.core && g_process.core->isObserving() && !engine->field->isPrivate();
}

gboolean processKeyEvent(IBusEngine* ibus, guint keyval, guint keycode, guint state) {
    PenwickEngine* engine = self(ibus);
    if (!g_process.core)
        return FALSE;
    // A field that never said it has the focus gets it with its first key.
    if (!engine->focused)
        takeFocus(engine);
    const bool released = state & IBUS_RELEASE_MASK;
    std::string text;
    if (!released && !(state & CommandModifiers)) {
        const gunichar c = ibus_keyval_to_unicode(keyval);
        if (c >= 0x20 && c != 0x7f && g_unichar_validate(c))
            text = utf8Of(std::u32string(1, char32_t(c)));
    }
    return g_process.core->processKey(
        engine->context, {keyval, keycode, state & ~guint(IBUS_RELEASE_MASK), released}, text);
}

void focusIn(IBusEngine* ibus) {
    takeFocus(self(ibus));
}

void focusInId(IBusEngine* ibus, const gchar*, const gchar* client) {
    PenwickEngine* engine = self(ibus);
    // The daemon's stand-in context while no field has the focus.
    if (client && !std::strcmp(client, "fake")) {
        loseFocus(engine);
        return;
    }
    *engine->client = client ? client : "";
    takeFocus(engine);
}

void focusOut(IBusEngine* ibus) {
    loseFocus(self(ibus));
}

void focusOutId(IBusEngine* ibus, const gchar*) {
    loseFocus(self(ibus));
}

void disable(IBusEngine* ibus) {
    loseFocus(self(ibus));
}

void setCursorLocation(IBusEngine* ibus, gint x, gint y, gint w, gint h) {
    PenwickEngine* engine = self(ibus);
    if (g_process.link && shares(engine))
        g_process.link->caret(engine->context, x, y, w, h);
}

void setSurroundingText(IBusEngine* ibus, IBusText* text, guint cursor, guint anchor) {
    PenwickEngine* engine = self(ibus);
    const gchar* utf8 = text && text->text ? text->text : "";
    glong count = 0;
    gunichar* characters = g_utf8_to_ucs4_fast(utf8, -1, &count);
    *engine->surrounding = std::u32string(characters, characters + count);
    g_free(characters);
    engine->cursor = std::min<guint>(cursor, guint(count));
    engine->toldSurrounding = true;
    if (g_process.link && shares(engine))
        g_process.link->surrounding(engine->context, utf8, cursor, anchor);
    IBUS_ENGINE_CLASS(penwick_engine_parent_class)
        ->set_surrounding_text(ibus, text, cursor, anchor);
}

void setContentType(IBusEngine* ibus, guint purpose, guint hints) {
    PenwickEngine* engine = self(ibus);
    engine->purpose = purpose;
    engine->hints = hints;
    if (engine->focused)
        tellFocus(engine, true);
}

} // namespace

GType penwickEngineType() {
    return penwick_engine_get_type();
}

} // namespace penwick::imengine

static void penwick_engine_init(PenwickEngine* engine) {
    engine->field = new penwick::imengine::IBusField(engine);
    engine->context = ++penwick::imengine::g_lastContext;
    engine->focused = false;
    engine->client = new std::string();
    engine->surrounding = new std::u32string();
    engine->cursor = 0;
    engine->toldSurrounding = false;
    engine->purpose = 0;
    engine->hints = 0;
}

static void penwick_engine_destroy(IBusObject* object) {
    auto* engine = reinterpret_cast<PenwickEngine*>(object);
    if (engine->field) {
        if (penwick::imengine::g_process.core)
            penwick::imengine::g_process.core->forget(engine->context);
        delete engine->field;
        delete engine->client;
        delete engine->surrounding;
        engine->field = nullptr;
    }
    IBUS_OBJECT_CLASS(penwick_engine_parent_class)->destroy(object);
}

static void penwick_engine_class_init(PenwickEngineClass* klass) {
    using namespace penwick::imengine;
    IBUS_OBJECT_CLASS(klass)->destroy = penwick_engine_destroy;
    IBusEngineClass* engine = IBUS_ENGINE_CLASS(klass);
    engine->process_key_event = processKeyEvent;
    engine->focus_in = focusIn;
    engine->focus_in_id = focusInId;
    engine->focus_out = focusOut;
    engine->focus_out_id = focusOutId;
    engine->disable = disable;
    engine->set_cursor_location = setCursorLocation;
    engine->set_surrounding_text = setSurroundingText;
    engine->set_content_type = setContentType;
}
