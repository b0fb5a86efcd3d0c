#pragma once

#include "platform/windows/DisplaySession.h"

#include <QString>

#include <functional>
#include <memory>

namespace penwick {

class AccessibilityReader;
class FrontmostApplicationSource;
class InputMethodBridge;
class InputObserver;
class KWinWindows;
class KeyGrabber;
class KeyInjector;
class Pasteboard;
class Scheduler;

// The seams through which the program reaches other applications, with the backend chosen
// once for the session: detect (observe keys, frontmost application, focused element), inject
// (post and grab keys) and clipboard. On X11 they are the X11 and AT-SPI backends and the X11
// pasteboard (its own selection owner). In a Wayland session Penwick's input-method engine
// observes and types into the focused field beside them (XWayland's windows stay X11's), and
// the clipboard is the compositor's data-control one where it has it. Without a display the
// rest are stand-ins that do nothing and say they are unavailable.
struct CrossApplicationPlatform {
    DisplaySession session;
    // "x11", "x11+input-method", "input-method" or "unavailable", as logged.
    QString backend;
    // Penwick's end of its input-method engine, in a Wayland session.
    std::unique_ptr<InputMethodBridge> inputMethod;
    // Where the focused window is under KWin (a Wayland client's caret is relative to it), asked
    // as a field takes the focus; read by caretOnScreen().
    std::unique_ptr<KWinWindows> kwinWindows;

    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<KeyInjector> injector;
    std::unique_ptr<FrontmostApplicationSource> frontmost;
    std::unique_ptr<AccessibilityReader> accessibility;
    // Each user of global keys and of key observation gets its own (its own X connection).
    std::function<std::unique_ptr<KeyGrabber>()> makeKeyGrabber;
    std::function<std::unique_ptr<InputObserver>(const QString& threadName)> makeInputObserver;
    // The suggestion panel's keys, taken only while it shows; makeKeyGrabber when unset.
    std::function<std::unique_ptr<KeyGrabber>()> makePanelKeyGrabber;

    // X11 reaches other programs, and so does the input-method engine once it is switched on.
    bool allowsCrossApplicationInput() const {
        return session.allowsCrossApplicationInput() || inputMethod != nullptr;
    }

    // Chooses the backend for `session` and logs the choice (category app); when the features
    // are off, logs why at warning level. In a Wayland session the input-method engine heard is
    // the one that runs `engineProgram` (the one installed beside Penwick when empty).
    static CrossApplicationPlatform create(const DisplaySession& session, Scheduler& scheduler,
                                           const QString& engineProgram = {});
    // In-memory seams throughout (tests); `crossApplicationInput` says what the session allows.
    static CrossApplicationPlatform inMemory(bool crossApplicationInput = true);

    CrossApplicationPlatform();
    ~CrossApplicationPlatform();
    CrossApplicationPlatform(CrossApplicationPlatform&&) noexcept;
    CrossApplicationPlatform& operator=(CrossApplicationPlatform&&) noexcept;
};

} // namespace penwick
