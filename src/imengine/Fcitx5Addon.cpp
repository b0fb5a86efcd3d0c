// Penwick's input method for Fcitx5: an addon library that Fcitx5 loads, with one input method
// for each keyboard layout of the user ("penwick-us"), driving the same core and the same link
// to Penwick as the IBus engine. It passes every key of the focused field on but the
// suggestion panel's and a hold's, tells the running Penwick what was typed, and types, erases
// and commits there for it.
//
// Its link to Penwick starts when one of its input methods is first switched on, so that
// Penwick hears from it, as from the IBus engine, only once the user chose it.

#include "imengine/BusLink.h"
#include "imengine/EngineCore.h"
#include "imengine/EngineLayouts.h"
#include "imengine/Fcitx5Field.h"
#include "imengine/Fcitx5MainLoop.h"
#include "imengine/Fcitx5VirtualKeyboard.h"

#include <fcitx/addonfactory.h>
#include <fcitx/addonmanager.h>
#include <fcitx/inputcontext.h>
#include <fcitx/inputmethodengine.h>
#include <fcitx/inputmethodentry.h>
#include <fcitx/instance.h>

#include <dlfcn.h>

#include <map>
#include <memory>

namespace penwick::imengine {

namespace {

constexpr const char* AddonName = "penwick";

// The Penwick this addon talks to: the program installed beside its library.
std::string penwickBesideLibrary() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<const void*>(&penwickBesideLibrary), &info) || !info.dli_fname)
        return {};
    const std::string library(info.dli_fname);
    const auto slash = library.rfind('/');
    return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) +
           "/penwick-app";
}

class PenwickFcitx5Engine final : public fcitx::InputMethodEngineV2 {
public:
    explicit PenwickFcitx5Engine(fcitx::Instance* instance)
        : m_instance(instance), m_pump(instance->eventLoop()), m_timers(instance->eventLoop()),
          m_layouts(userLayouts(LayoutSources::ofThisUser())) {
        using fcitx::EventType;
        using fcitx::EventWatcherPhase;
        const auto watch = [&](EventType type,
                               void (PenwickFcitx5Engine::*handler)(fcitx::InputContext&)) {
            m_watchers.push_back(m_instance->watchEvent(
                type, EventWatcherPhase::Default, [this, handler](fcitx::Event& event) {
                    auto& contextEvent = static_cast<fcitx::InputContextEvent&>(event);
                    if (fcitx::InputContext* context = contextEvent.inputContext())
                        (this->*handler)(*context);
                }));
        };
        watch(EventType::InputContextDestroyed, &PenwickFcitx5Engine::destroyed);
        watch(EventType::InputContextFocusOut, &PenwickFcitx5Engine::loseFocus);
        watch(EventType::InputContextCursorRectChanged, &PenwickFcitx5Engine::caretMoved);
        watch(EventType::InputContextSurroundingTextUpdated,
              &PenwickFcitx5Engine::surroundingChanged);
        watch(EventType::InputContextCapabilityChanged, &PenwickFcitx5Engine::kindChanged);
    }

    ~PenwickFcitx5Engine() override {
        m_watchers.clear();
        if (m_link)
            m_link->setCore(nullptr);
        m_fields.clear();
        m_core.reset();
        m_link.reset();
        m_keyboard.reset();
    }

    std::vector<fcitx::InputMethodEntry> listInputMethods() override {
        std::vector<fcitx::InputMethodEntry> entries;
        for (const EngineLayout& layout : m_layouts) {
            fcitx::InputMethodEntry entry(layout.engineName(), layout.longName(), "", AddonName);
            entry.setIcon("com.vantu.penwick").setLabel("P");
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    void activate(const fcitx::InputMethodEntry& entry, fcitx::InputContextEvent& event) override {
        startLink(entry.uniqueName());
        if (fcitx::InputContext* context = event.inputContext(); context && context->hasFocus())
            takeFocus(*context);
    }

    void deactivate(const fcitx::InputMethodEntry&, fcitx::InputContextEvent& event) override {
        if (fcitx::InputContext* context = event.inputContext())
            loseFocus(*context);
    }

    void keyEvent(const fcitx::InputMethodEntry& entry, fcitx::KeyEvent& event) override {
        fcitx::InputContext* context = event.inputContext();
        if (!context)
            return;
        startLink(entry.uniqueName());
        const fcitx::Key key = event.rawKey();
        // A key of the addon's own keyboard, back through the grab: the field's, untold.
        if (m_keyboard && m_keyboard->isEcho(keyEventOf(key, event.isRelease()))) {
            m_core->keyLanded();
            return;
        }
        Known& known = knownOf(*context);
        // A field that never said it has the focus gets it with its first key.
        if (!known.focused)
            takeFocus(*context);
        if (m_core->processKey(known.id, keyEventOf(key, event.isRelease()),
                               event.isRelease() ? std::string() : typedText(key)))
            event.filterAndAccept();
    }

private:
    struct Known {
        uint64_t id = 0;
        std::unique_ptr<Fcitx5Field> field;
        bool focused = false;
    };

    void startLink(const std::string& engineName) {
        if (m_link)
            return;
        m_link = std::make_unique<BusLink>(engineName, penwickBesideLibrary());
        const EngineLayout layout = layoutOfEngine(engineName).value_or(EngineLayout{"us", ""});
        m_keyboard = std::make_unique<Fcitx5VirtualKeyboard>(m_instance->eventLoop(), layout.layout,
                                                             layout.variant);
        if (!m_keyboard->isAvailable())
            m_keyboard.reset();
        m_core = std::make_unique<EngineCore>(*m_link, m_timers);
        m_link->setCore(m_core.get());
        m_link->start();
    }

    Known& knownOf(fcitx::InputContext& context) {
        Known& known = m_fields[&context];
        if (!known.field) {
            known.id = ++m_lastContext;
            known.field = std::make_unique<Fcitx5Field>(context, m_keyboard.get());
        }
        return known;
    }

    // The field's input method is one of ours.
    bool isOurs(fcitx::InputContext& context) const {
        const fcitx::InputMethodEntry* entry = m_instance->inputMethodEntry(&context);
        return entry && entry->addon() == AddonName;
    }

    bool shares(const Known& known) const {
        return m_core && m_core->isObserving() && !known.field->isPrivate();
    }

    void tellFocus(const Known& known, bool focused) {
        if (!m_link)
            return;
        const fcitx::CapabilityFlags flags = known.field->context().capabilityFlags();
        m_link->focus(known.id, focused, clientNameOf(known.field->context()), ibusPurposeOf(flags),
                      0, ibusCapabilitiesOf(flags));
    }

    void takeFocus(fcitx::InputContext& context) {
        if (!m_core)
            return;
        Known& known = knownOf(context);
        if (!known.focused) {
            // Fcitx5's one Wayland input context serves each program in turn: each is a field
            // of its own to Penwick, whose text is not known until it tells it.
            if (std::string(context.frontend()) == "wayland_v2")
                known.id = ++m_lastContext;
            known.field->setSurroundingTold(false);
        }
        known.focused = true;
        m_core->focus(known.id, known.field.get());
        tellFocus(known, true);
        caretMoved(context);
    }

    void loseFocus(fcitx::InputContext& context) {
        const auto found = m_fields.find(&context);
        if (found == m_fields.end() || !found->second.focused)
            return;
        found->second.focused = false;
        if (m_core)
            m_core->unfocus(found->second.id);
        tellFocus(found->second, false);
    }

    void destroyed(fcitx::InputContext& context) {
        const auto found = m_fields.find(&context);
        if (found == m_fields.end())
            return;
        loseFocus(context);
        if (m_core)
            m_core->forget(found->second.id);
        m_fields.erase(found);
    }

    void caretMoved(fcitx::InputContext& context) {
        const auto found = m_fields.find(&context);
        if (found == m_fields.end() || !found->second.focused || !shares(found->second))
            return;
        const fcitx::Rect& rect = context.cursorRect();
        // Fcitx5's empty rectangle: the field told none (a Wayland field tells it only to an
        // input method that shows a window of its own).
        if (rect == fcitx::Rect())
            return;
        m_link->caret(found->second.id, rect.left(), rect.top(), rect.width(), rect.height());
    }

    void surroundingChanged(fcitx::InputContext& context) {
        const auto found = m_fields.find(&context);
        if (found == m_fields.end() || !found->second.focused)
            return;
        found->second.field->setSurroundingTold(true);
        if (!shares(found->second) || !found->second.field->offersSurrounding())
            return;
        const fcitx::SurroundingText& surrounding = context.surroundingText();
        m_link->surrounding(found->second.id, surrounding.text(), surrounding.cursor(),
                            surrounding.anchor());
    }

    void kindChanged(fcitx::InputContext& context) {
        const auto found = m_fields.find(&context);
        if (found != m_fields.end() && found->second.focused && isOurs(context))
            tellFocus(found->second, true);
    }

    fcitx::Instance* m_instance;
    GLibPump m_pump;
    Fcitx5Timers m_timers;
    std::vector<EngineLayout> m_layouts;
    std::unique_ptr<BusLink> m_link;
    std::unique_ptr<Fcitx5VirtualKeyboard> m_keyboard;
    std::unique_ptr<EngineCore> m_core;
    std::map<fcitx::InputContext*, Known> m_fields;
    uint64_t m_lastContext = 0;
    std::vector<std::unique_ptr<fcitx::HandlerTableEntry<fcitx::EventHandler>>> m_watchers;
};

class PenwickFcitx5Factory final : public fcitx::AddonFactory {
public:
    fcitx::AddonInstance* create(fcitx::AddonManager* manager) override {
        return new PenwickFcitx5Engine(manager->instance());
    }
};

} // namespace

} // namespace penwick::imengine

FCITX_ADDON_FACTORY(penwick::imengine::PenwickFcitx5Factory)
