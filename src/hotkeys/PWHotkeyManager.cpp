#include "hotkeys/PWHotkeyManager.h"

#include "hotkeys/PWHotkeyStore.h"
#include "logging/Log.h"
#include "platform/input/KeyGrabber.h"

#include <algorithm>

namespace penwick {

PWHotKeyRegistration::PWHotKeyRegistration(PWHotkeyAction action, PWKeyCombo combo, quint32 id,
                                           KeyGrabber* grabber)
    : m_action(action), m_combo(combo), m_id(id), m_grabber(grabber) {}

PWHotKeyRegistration::~PWHotKeyRegistration() {
    unregister();
}

void PWHotKeyRegistration::unregister() {
    if (m_registered && m_grabber)
        m_grabber->ungrab(m_combo.chord());
    m_registered = false;
}

PWHotkeyManager::PWHotkeyManager(PWHotkeyStore& store, KeyGrabber& grabber, QObject* parent)
    : HotkeyPause(parent), m_store(store), m_grabber(&grabber) {
    m_store.onBindingsChanged = [self = QPointer<PWHotkeyManager>(this)] {
        if (self)
            self->rebindAll();
    };
}

PWHotkeyManager::~PWHotkeyManager() {
    m_hotKeys.clear();
    disconnect(m_eventConnection);
}

void PWHotkeyManager::setHandler(PWHotkeyAction action, Handler handler) {
    if (handler)
        m_handlers.insert(action, std::move(handler));
    else
        m_handlers.remove(action);
}

void PWHotkeyManager::start() {
    if (m_started)
        return;
    m_started = true;
    if (m_grabber) {
        m_eventConnection =
            connect(m_grabber, &KeyGrabber::pressed, this, &PWHotkeyManager::onPressed);
    }
    registerAll();
    Log::info(Log::Category::hotkey, QStringLiteral("PWHotkeyManager started"),
              {{QStringLiteral("bindings"), QString::number(m_hotKeys.size())}});
}

void PWHotkeyManager::stop() {
    m_hotKeys.clear();
    disconnect(m_eventConnection);
    m_started = false;
    // Nothing is registered while stopped, so nothing is refused either.
    if (!m_refusals.isEmpty()) {
        m_refusals.clear();
        emit refusalsChanged();
    }
    Log::info(Log::Category::hotkey, QStringLiteral("PWHotkeyManager stopped"));
}

void PWHotkeyManager::registerAll() {
    for (const auto& [action, combo] : m_store.activeBindings()) {
        auto hotKey = std::make_unique<PWHotKeyRegistration>(action, combo, m_nextId, m_grabber);
        ++m_nextId;
        hotKey->setRegistered(registerHotKey(*hotKey));
        const quint32 id = hotKey->id();
        m_hotKeys[id] = std::move(hotKey);
    }
}

QString PWHotkeyManager::Refusal::message() const {
    return taken ? takenMessage() : QStringLiteral("Shortcut cannot be used on this keyboard");
}

QString PWHotkeyManager::Refusal::notice() const {
    return (taken ? QStringLiteral("%1 is used by your desktop — choose another shortcut for "
                                   "HelperWick")
                  : QStringLiteral("%1 cannot be typed here — choose another shortcut for "
                                   "HelperWick"))
        .arg(combo.linuxText());
}

bool PWHotkeyManager::registerHotKey(PWHotKeyRegistration& hotKey) {
    KeyGrabber::GrabResult result = KeyGrabber::GrabResult::unavailable;
    if (m_grabber && hotKey.combo().isValid())
        result = m_grabber->grab(hotKey.combo().chord());
    if (result == KeyGrabber::GrabResult::grabbed) {
        setRefusal(hotKey.action(), std::nullopt);
        return true;
    }
    const Refusal refusal{hotKey.combo(), result == KeyGrabber::GrabResult::taken};
    // The display's own answer, in the words of X: another client's grab is BadAccess.
    Log::warning(Log::Category::hotkey, QStringLiteral("Failed to register hotkey"),
                 {{QStringLiteral("action"), PWHotkeyActions::rawValue(hotKey.action())},
                  {QStringLiteral("shortcut"), hotKey.combo().linuxText()},
                  {QStringLiteral("keyCode"), QString::number(hotKey.combo().carbonKeyCode)},
                  {QStringLiteral("modifiers"), QString::number(hotKey.combo().carbonModifiers)},
                  {QStringLiteral("error"),
                   refusal.taken ? QStringLiteral("BadAccess: another program holds it")
                                 : QStringLiteral("the key is not on this keyboard map, or there "
                                                  "is no X display")}});
    setRefusal(hotKey.action(), refusal);
    emit hotkeyUnavailable(hotKey.action(), refusal.message());
    return false;
}

void PWHotkeyManager::setRefusal(PWHotkeyAction action, std::optional<Refusal> refusal) {
    const auto found = m_refusals.constFind(action);
    if (!refusal) {
        if (found == m_refusals.cend())
            return;
        m_refusals.remove(action);
    } else {
        if (found != m_refusals.cend() && *found == *refusal)
            return;
        m_refusals.insert(action, *refusal);
    }
    emit refusalsChanged();
}

std::optional<PWHotkeyManager::Refusal> PWHotkeyManager::refusal(PWHotkeyAction action) const {
    const auto found = m_refusals.constFind(action);
    if (found == m_refusals.cend())
        return std::nullopt;
    return *found;
}

bool PWHotkeyManager::allRegistered() const {
    for (const auto& [id, hotKey] : m_hotKeys) {
        if (!hotKey->isRegistered())
            return false;
    }
    return true;
}

void PWHotkeyManager::rebindAll() {
    m_hotKeys.clear();
    // Stopped, no key is taken: a grab without the press handler would swallow it.
    if (m_started)
        registerAll();
    // An action switched off (or stopped) has no combination left to refuse.
    for (const PWHotkeyAction action : m_refusals.keys()) {
        const bool held = std::any_of(m_hotKeys.begin(), m_hotKeys.end(), [action](const auto& e) {
            return e.second->action() == action;
        });
        if (!held)
            setRefusal(action, std::nullopt);
    }
    if (onDidReregister)
        onDidReregister();
}

std::optional<quint32> PWHotkeyManager::pressTime() const {
    return m_grabber ? m_grabber->pressTime() : std::nullopt;
}

void PWHotkeyManager::onPressed(const KeyChord& chord, bool isRepeat) {
    // A held hotkey fires once: the key's auto-repeat is no new press.
    if (isRepeat)
        return;
    for (const auto& [id, hotKey] : m_hotKeys) {
        if (hotKey->isRegistered() && hotKey->combo().chord() == chord) {
            handleHotKeyEvent(Signature, id);
            return;
        }
    }
}

int PWHotkeyManager::handleHotKeyEvent(quint32 signature, quint32 id) {
    if (signature != Signature)
        return StatusNotHandled;
    const auto found = m_hotKeys.find(id);
    if (found == m_hotKeys.end())
        return StatusNotHandled;
    const PWHotkeyAction action = found->second->action();
    const auto handler = m_handlers.constFind(action);
    if (handler == m_handlers.cend() || !*handler) {
        Log::warning(Log::Category::hotkey, QStringLiteral("No handler registered for action"),
                     {{QStringLiteral("action"), PWHotkeyActions::rawValue(action)}});
        return StatusNotHandled;
    }
    // The handler runs as its own task; the press is answered at once.
    spawn([run = *handler]() -> Task<void> { co_await run(); });
    return StatusHandled;
}

void PWHotkeyManager::pauseAll() {
    if (m_paused)
        return;
    m_paused = true;
    for (const auto& [id, hotKey] : m_hotKeys)
        hotKey->unregister();
    Log::debug(Log::Category::hotkey, QStringLiteral("All hotkeys paused"));
}

void PWHotkeyManager::resumeAll() {
    if (!m_paused)
        return;
    m_paused = false;
    for (const auto& [id, hotKey] : m_hotKeys)
        hotKey->setRegistered(registerHotKey(*hotKey));
    Log::debug(Log::Category::hotkey, QStringLiteral("All hotkeys resumed"));
}

} // namespace penwick
