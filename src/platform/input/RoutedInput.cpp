#include "platform/input/RoutedInput.h"

#include "platform/input/InputError.h"

#include <mutex>

namespace penwick {

bool routesThroughEngine(const InputMethodBridge* bridge, bool x11Route) {
    return bridge && bridge->hasFocusedField() && !(x11Route && bridge->focusedFieldIsX11());
}

RoutedInputObserver::RoutedInputObserver(std::unique_ptr<InputObserver> x11,
                                         std::unique_ptr<InputObserver> engine,
                                         InputMethodBridge* bridge)
    : m_x11(std::move(x11)), m_engine(std::move(engine)), m_bridge(bridge) {}

RoutedInputObserver::~RoutedInputObserver() {
    stop();
}

void RoutedInputObserver::start(Handler handler, FailureHandler onFailure) {
    if (isRunning())
        throw InputError(InputError::Unavailable,
                         QStringLiteral("Input observation already runs."));
    const auto engineRoute = m_engineRoute;
    const bool x11Route = m_x11 != nullptr;
    engineRoute->store(routesThroughEngine(m_bridge, x11Route));
    if (m_bridge) {
        m_focus = QObject::connect(m_bridge, &InputMethodBridge::focusChanged, m_bridge,
                                   [engineRoute, x11Route, bridge = m_bridge] {
                                       engineRoute->store(routesThroughEngine(bridge, x11Route));
                                   });
    }
    const auto isKey = [](const InputEvent& event) {
        return event.kind == InputEvent::Kind::KeyDown || event.kind == InputEvent::Kind::KeyUp;
    };
    // The two routes deliver on different threads; the handler is called by one at a time.
    auto serial = std::make_shared<std::mutex>();
    Handler one = [handler = std::move(handler), serial](const InputEvent& event) {
        std::lock_guard lock(*serial);
        handler(event);
    };
    bool started = false;
    if (m_engine) {
        m_engine->start([one, engineRoute, isKey](const InputEvent& event) {
            if (isKey(event) && !engineRoute->load())
                return;
            one(event);
        });
        started = true;
    }
    if (m_x11) {
        try {
            m_x11->start(
                [one, engineRoute, isKey](const InputEvent& event) {
                    if (isKey(event) && engineRoute->load())
                        return;
                    one(event);
                },
                std::move(onFailure));
            started = true;
        } catch (const InputError&) {
            // The engine's route alone still observes.
            if (!started) {
                QObject::disconnect(m_focus);
                throw;
            }
        }
    }
    if (!started)
        throw InputError(InputError::Unavailable,
                         QStringLiteral("Input cannot be observed in this session."));
}

void RoutedInputObserver::stop() {
    if (m_focus)
        QObject::disconnect(m_focus);
    if (m_x11)
        m_x11->stop();
    if (m_engine)
        m_engine->stop();
}

bool RoutedInputObserver::isRunning() const {
    return (m_x11 && m_x11->isRunning()) || (m_engine && m_engine->isRunning());
}

RoutedKeyInjector::RoutedKeyInjector(std::unique_ptr<KeyInjector> x11,
                                     std::unique_ptr<KeyInjector> engine, InputMethodBridge* bridge)
    : m_x11(std::move(x11)), m_engine(std::move(engine)), m_bridge(bridge) {}

bool RoutedKeyInjector::routesToEngine() const {
    return m_engine && routesThroughEngine(m_bridge, m_x11 != nullptr);
}

KeyInjector* RoutedKeyInjector::current() const {
    if (m_holder)
        return m_holder;
    if (routesToEngine() || !m_x11)
        return m_engine.get();
    return m_x11.get();
}

bool RoutedKeyInjector::isAvailable() const {
    KeyInjector* route = current();
    return route && route->isAvailable();
}

void RoutedKeyInjector::tap(const KeyChord& chord, int count) {
    KeyInjector* route = current();
    if (!route)
        throw InputError(InputError::Unavailable,
                         QStringLiteral("Keys cannot be posted in this session."));
    route->tap(chord, count);
}

bool RoutedKeyInjector::holdKeyboard() {
    if (m_holder)
        return m_holder->holdKeyboard();
    KeyInjector* route = current();
    if (!route)
        return false;
    m_holder = route;
    return route->holdKeyboard();
}

void RoutedKeyInjector::releaseKeyboard(const QList<TypedKey>& erased,
                                        const QList<TypedKey>& held) {
    if (!m_holder)
        return;
    KeyInjector* holder = m_holder;
    m_holder = nullptr;
    holder->releaseKeyboard(erased, held);
}

bool RoutedKeyInjector::isHolding() const {
    return m_holder && m_holder->isHolding();
}

quint32 RoutedKeyInjector::holdWindow() const {
    KeyInjector* route = current();
    return route ? route->holdWindow() : 0;
}

QList<KeyInjector::KeyDestination> RoutedKeyInjector::holdMarkers() const {
    KeyInjector* route = current();
    return route ? route->holdMarkers() : QList<KeyDestination>();
}

bool RoutedKeyInjector::canCommitText() const {
    KeyInjector* route = current();
    return route && route->canCommitText();
}

bool RoutedKeyInjector::pastesByKey() const {
    KeyInjector* route = current();
    return !route || route->pastesByKey();
}

Task<bool> RoutedKeyInjector::commitText(QString text) {
    KeyInjector* route = current();
    if (!route)
        co_return false;
    co_return co_await route->commitText(std::move(text));
}

RoutedKeyGrabber::RoutedKeyGrabber(std::unique_ptr<KeyGrabber> x11,
                                   std::unique_ptr<KeyGrabber> engine, InputMethodBridge* bridge,
                                   QObject* parent)
    : KeyGrabber(parent), m_x11(std::move(x11)), m_engine(std::move(engine)), m_bridge(bridge) {
    for (KeyGrabber* grabber : {m_x11.get(), m_engine.get()}) {
        if (!grabber)
            continue;
        connect(grabber, &KeyGrabber::pressed, this,
                [this, grabber](const KeyChord& chord, bool isRepeat) {
                    reportPress(chord, isRepeat, grabber->pressTime());
                });
    }
}

KeyGrabber::GrabResult RoutedKeyGrabber::grab(const KeyChord& chord) {
    const bool engine = m_engine && (!m_x11 || routesThroughEngine(m_bridge, true));
    KeyGrabber* route = engine ? m_engine.get() : m_x11.get();
    KeyGrabber* other = engine ? m_x11.get() : m_engine.get();
    if (other)
        other->ungrab(chord);
    return route ? route->grab(chord) : GrabResult::unavailable;
}

void RoutedKeyGrabber::ungrab(const KeyChord& chord) {
    if (m_x11)
        m_x11->ungrab(chord);
    if (m_engine)
        m_engine->ungrab(chord);
}

QList<KeyChord> RoutedKeyGrabber::grabbedChords() const {
    QList<KeyChord> chords = m_x11 ? m_x11->grabbedChords() : QList<KeyChord>();
    if (m_engine) {
        for (const KeyChord& chord : m_engine->grabbedChords()) {
            if (!chords.contains(chord))
                chords.append(chord);
        }
    }
    return chords;
}

bool RoutedKeyGrabber::holdsKeyboard() const {
    return m_x11 && m_x11->holdsKeyboard();
}

bool RoutedKeyGrabber::grabsPending() const {
    return (m_x11 && m_x11->grabsPending()) || (m_engine && m_engine->grabsPending());
}

} // namespace penwick
