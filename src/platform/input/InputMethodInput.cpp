#include "platform/input/InputMethodInput.h"

#include "foundation/WithTimeout.h"
#include "platform/input/InputError.h"

namespace penwick {

namespace {

namespace P = InputMethodProtocol;

constexpr quint32 BackSpace = 0xff08;

bool isDeadOrCompose(quint32 keyval) {
    return (keyval >= 0xfe50 && keyval <= 0xfe93) || keyval == 0xff20;
}

InputError noField() {
    return InputError(InputError::Unavailable,
                      QStringLiteral("No text field has the keyboard focus."));
}

QList<InputMethodKey> keysOf(const QList<TypedKey>& typed) {
    QList<InputMethodKey> keys;
    for (const TypedKey& key : typed) {
        quint32 state = KeyTable::x11Mask(key.modifiers);
        if (key.shifted)
            state |= X11Mask::Shift;
        keys.append({key.keysym, state});
    }
    return keys;
}

} // namespace

InputEvent InputMethodObserver::eventOf(quint32 keyval, quint32 keycode, quint32 state,
                                        bool released, const QString& text) {
    InputEvent event;
    event.kind = released ? InputEvent::Kind::KeyUp : InputEvent::Kind::KeyDown;
    event.keysym = keyval;
    event.virtualKey = KeyTable::virtualKeyForKeysym(keyval).value_or(-1);
    // The input method numbers keys as evdev does; X keycodes are 8 higher.
    event.keycode = quint8(std::min<quint32>(keycode + 8, 255));
    event.modifiers = KeyTable::modifiersFromX11Mask(quint16(state & 0xffff));
    event.capsLocked = state & X11Mask::Lock;
    event.composing = !released && isDeadOrCompose(keyval);
    if (!released && !event.composing)
        event.text = text.left(4);
    return event;
}

InputMethodObserver::InputMethodObserver(InputMethodBridge& bridge) : m_bridge(&bridge) {}

InputMethodObserver::~InputMethodObserver() {
    stop();
}

void InputMethodObserver::start(Handler handler, FailureHandler onFailure) {
    Q_UNUSED(onFailure);
    if (!m_bridge)
        throw InputError(InputError::Unavailable,
                         QStringLiteral("Penwick's input method cannot be reached."));
    if (m_handler)
        throw InputError(InputError::Unavailable,
                         QStringLiteral("Input observation already runs."));
    m_handler = std::move(handler);
    m_inHold = false;
    m_connections.append(
        QObject::connect(m_bridge, &InputMethodBridge::key, m_bridge,
                         [this](quint64, quint32 keyval, quint32 keycode, quint32 state,
                                bool released, const QString& text, P::KeyTaken) {
                             if (m_handler)
                                 m_handler(eventOf(keyval, keycode, state, released, text));
                         }));
    m_connections.append(QObject::connect(
        m_bridge, &InputMethodBridge::marker, m_bridge, [this](P::Destination destination) {
            if (!m_handler)
                return;
            // The hold's first marker names its window, as a keyboard grab would; the rest are
            // the same client's.
            InputEvent event;
            event.client = InputMethodKeyInjector::Client;
            if (destination != P::Destination::ended && !m_inHold) {
                event.kind = InputEvent::Kind::KeyboardGrabRequest;
                event.window = InputMethodKeyInjector::HoldWindow;
                m_inHold = true;
            } else {
                event.kind = InputEvent::Kind::KeyboardUngrabRequest;
                m_inHold = destination != P::Destination::ended;
            }
            m_handler(event);
        }));
    m_bridge->setObserving(true);
}

void InputMethodObserver::stop() {
    for (const auto& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    if (m_handler && m_bridge)
        m_bridge->setObserving(false);
    m_handler = {};
}

InputMethodKeyInjector::InputMethodKeyInjector(InputMethodBridge& bridge, Scheduler& scheduler)
    : m_bridge(&bridge), m_scheduler(scheduler) {
    m_connections.append(QObject::connect(m_bridge, &InputMethodBridge::marker, m_bridge,
                                          [this](P::Destination destination) {
                                              switch (destination) {
                                              case P::Destination::target:
                                                  m_markers.append(KeyDestination::target);
                                                  break;
                                              case P::Destination::held:
                                                  m_markers.append(KeyDestination::held);
                                                  break;
                                              case P::Destination::ended:
                                                  m_markers.append(KeyDestination::ended);
                                                  m_holding = false;
                                                  break;
                                              }
                                          }));
    m_connections.append(QObject::connect(m_bridge, &InputMethodBridge::done, m_bridge,
                                          [this](quint32 serial, bool ok, const QString&) {
                                              if (m_outcomes.contains(serial))
                                                  m_outcomes[serial] = ok;
                                          }));
    m_connections.append(
        QObject::connect(m_bridge, &InputMethodBridge::engineChanged, m_bridge, [this](bool on) {
            // An engine that went away ended its hold, and typed what waited.
            if (!on)
                m_holding = false;
        }));
}

InputMethodKeyInjector::~InputMethodKeyInjector() {
    if (m_holding && m_bridge)
        m_bridge->release({});
    for (const auto& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
}

bool InputMethodKeyInjector::isAvailable() const {
    return m_bridge && m_bridge->hasFocusedField();
}

void InputMethodKeyInjector::tap(const KeyChord& chord, int count) {
    if (!isAvailable())
        throw noField();
    if (count <= 0)
        return;
    // The Delete key erases before the caret, through the field's own deletion where it has one.
    if (chord.virtualKey == VirtualKey::Delete && !(chord.modifiers & InputModifierMask)) {
        m_bridge->erase(count);
        return;
    }
    const std::optional<quint32> keysym = chord.virtualKey == VirtualKey::Delete
                                              ? std::optional<quint32>(BackSpace)
                                              : KeyTable::keysymForVirtualKey(chord.virtualKey);
    if (!keysym)
        throw InputError(InputError::KeyUnmapped, QStringLiteral("The key is not in the table."));
    const QList<InputMethodKey> keys(count,
                                     InputMethodKey{*keysym, KeyTable::x11Mask(chord.modifiers)});
    m_bridge->tap(keys);
}

bool InputMethodKeyInjector::pastesByKey() const {
    return !m_bridge || !m_bridge->focusedFieldIsRelayed();
}

bool InputMethodKeyInjector::holdKeyboard() {
    if (!isAvailable())
        return false;
    if (m_holding)
        return true;
    m_markers.clear();
    m_holding = true;
    m_bridge->hold();
    return true;
}

void InputMethodKeyInjector::releaseKeyboard(const QList<TypedKey>& erased,
                                             const QList<TypedKey>& held) {
    // The engine kept every held key itself and types them after `erased`.
    Q_UNUSED(held);
    if (!m_holding)
        return;
    if (m_bridge)
        m_bridge->release(keysOf(erased));
}

Task<bool> InputMethodKeyInjector::commitText(QString text) {
    std::weak_ptr<int> life = m_life;
    if (!isAvailable())
        co_return false;
    const quint32 serial = m_bridge->commit(text);
    if (serial == 0)
        co_return false;
    m_outcomes.insert(serial, std::nullopt);
    // The engine answers in order after the keys before it: a matter of milliseconds.
    auto answered = pollUntil(
        m_scheduler, [this, serial] { return m_outcomes.value(serial).has_value(); }, CommitWait,
        [life] { return !life.expired(); });
    co_await answered;
    if (!life.lock())
        co_return false;
    const bool ok = m_outcomes.value(serial).value_or(false);
    m_outcomes.remove(serial);
    co_return ok;
}

InputMethodKeyGrabber::InputMethodKeyGrabber(InputMethodBridge& bridge, QObject* parent)
    : KeyGrabber(parent), m_bridge(&bridge) {
    connect(m_bridge, &InputMethodBridge::key, this,
            [this](quint64, quint32 keyval, quint32, quint32, bool released, const QString&,
                   P::KeyTaken taken) {
                if (taken != P::KeyTaken::panel || released)
                    return;
                const auto key = KeyTable::virtualKeyForKeysym(keyval);
                if (!key)
                    return;
                const KeyChord chord{*key, {}};
                if (m_chords.contains(chord))
                    reportPress(chord, false, std::nullopt);
            });
    // The engine that comes later learns the keys from the bridge itself.
}

KeyGrabber::GrabResult InputMethodKeyGrabber::grab(const KeyChord& chord) {
    if (!m_bridge || !m_bridge->hasEngine())
        return GrabResult::unavailable;
    // The engine takes keys pressed with no modifier only.
    if (chord.anyModifiers || (chord.modifiers & InputModifierMask) ||
        !KeyTable::keysymForVirtualKey(chord.virtualKey))
        return GrabResult::unavailable;
    if (!m_chords.contains(chord)) {
        m_chords.append(chord);
        sync();
    }
    return GrabResult::grabbed;
}

void InputMethodKeyGrabber::ungrab(const KeyChord& chord) {
    if (m_chords.removeAll(chord) > 0)
        sync();
}

bool InputMethodKeyGrabber::grabsPending() const {
    return m_bridge && m_bridge->panelKeysPending();
}

void InputMethodKeyGrabber::sync() {
    if (!m_bridge)
        return;
    QList<quint32> keyvals;
    for (const KeyChord& chord : std::as_const(m_chords)) {
        if (const auto keysym = KeyTable::keysymForVirtualKey(chord.virtualKey))
            keyvals.append(*keysym);
    }
    m_bridge->setPanelKeys(keyvals);
}

} // namespace penwick
