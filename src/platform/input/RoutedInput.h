#pragma once

#include "platform/input/InputMethodBridge.h"
#include "platform/input/InputObserver.h"
#include "platform/input/KeyGrabber.h"
#include "platform/input/KeyInjector.h"

#include <QPointer>

#include <atomic>
#include <memory>

namespace penwick {

// In a Wayland session that runs XWayland, keys reach Penwick two ways: the X11 observation
// sees what is typed into XWayland windows, the input-method engine what is typed into any field
// that takes an input method (Wayland programs, and X11 ones through XIM). A key typed into an
// XWayland field with an input method would be seen twice. X11 serves X11 programs whenever it
// is there (it types into them without the input method's detours: XIM hands a forwarded key
// over after a commit that came later); the engine serves every other field it has in focus.
// Either route may be absent.

// Whether keys go through the engine now: it has a field in focus that X11 does not serve.
bool routesThroughEngine(const InputMethodBridge* bridge, bool x11Route);

// Both observations as one stream: each key event from the route that serves the field in
// focus (clicks always; they end a keyword wherever they land).
class RoutedInputObserver final : public InputObserver {
public:
    RoutedInputObserver(std::unique_ptr<InputObserver> x11, std::unique_ptr<InputObserver> engine,
                        InputMethodBridge* bridge);
    ~RoutedInputObserver() override;

    void start(Handler handler, FailureHandler onFailure = {}) override;
    void stop() override;
    bool isRunning() const override;

private:
    std::unique_ptr<InputObserver> m_x11;
    std::unique_ptr<InputObserver> m_engine;
    QPointer<InputMethodBridge> m_bridge;
    QMetaObject::Connection m_focus;
    // Read on the X11 observation's thread.
    std::shared_ptr<std::atomic<bool>> m_engineRoute = std::make_shared<std::atomic<bool>>(false);
};

// Types through the route that serves the field in focus. A hold stays with the route it began
// on until it is released.
class RoutedKeyInjector final : public KeyInjector {
public:
    RoutedKeyInjector(std::unique_ptr<KeyInjector> x11, std::unique_ptr<KeyInjector> engine,
                      InputMethodBridge* bridge);

    bool isAvailable() const override;
    void tap(const KeyChord& chord, int count = 1) override;
    bool holdKeyboard() override;
    void releaseKeyboard(const QList<TypedKey>& erased, const QList<TypedKey>& held) override;
    bool isHolding() const override;
    quint32 holdWindow() const override;
    QList<KeyDestination> holdMarkers() const override;
    bool canCommitText() const override;
    bool pastesByKey() const override;
    Task<bool> commitText(QString text) override;

    // Whether keys go through the engine now.
    bool routesToEngine() const;

private:
    KeyInjector* current() const;

    std::unique_ptr<KeyInjector> m_x11;
    std::unique_ptr<KeyInjector> m_engine;
    QPointer<InputMethodBridge> m_bridge;
    KeyInjector* m_holder = nullptr;
};

// Takes the suggestion panel's keys through the route that serves the field in focus when the
// panel shows: the engine's for its fields, an X11 grab for X11 windows. Never both: an X11 grab
// that takes a key takes the focus from the field for the moment, and the engine's field with it.
class RoutedKeyGrabber final : public KeyGrabber {
    Q_OBJECT
public:
    RoutedKeyGrabber(std::unique_ptr<KeyGrabber> x11, std::unique_ptr<KeyGrabber> engine,
                     InputMethodBridge* bridge, QObject* parent = nullptr);

    GrabResult grab(const KeyChord& chord) override;
    void ungrab(const KeyChord& chord) override;
    QList<KeyChord> grabbedChords() const override;
    bool holdsKeyboard() const override;
    bool grabsPending() const override;

private:
    std::unique_ptr<KeyGrabber> m_x11;
    std::unique_ptr<KeyGrabber> m_engine;
    QPointer<InputMethodBridge> m_bridge;
};

} // namespace penwick
