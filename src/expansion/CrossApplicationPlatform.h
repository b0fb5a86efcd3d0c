#pragma once

#include "platform/windows/DisplaySession.h"

#include <QString>

#include <functional>
#include <memory>

namespace penwick {

class AccessibilityReader;
class FrontmostApplicationSource;
class InputObserver;
class KeyGrabber;
class KeyInjector;
class Pasteboard;
class Scheduler;

// The seams through which the program reaches other applications, with the backend chosen
// once for the session: detect (observe keys, frontmost application, focused element), inject
// (post and grab keys) and clipboard. On X11 and XWayland they are the X11 and AT-SPI backends
// and the X11 pasteboard (its own selection owner); elsewhere (pure Wayland, no display) the
// clipboard stays the system's and the rest are stand-ins that do nothing and say they are
// unavailable.
struct CrossApplicationPlatform {
    DisplaySession session;
    // "x11" or "unavailable", as logged.
    QString backend;

    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<KeyInjector> injector;
    std::unique_ptr<FrontmostApplicationSource> frontmost;
    std::unique_ptr<AccessibilityReader> accessibility;
    // Each user of global keys and of key observation gets its own (its own X connection).
    std::function<std::unique_ptr<KeyGrabber>()> makeKeyGrabber;
    std::function<std::unique_ptr<InputObserver>(const QString& threadName)> makeInputObserver;

    bool allowsCrossApplicationInput() const { return session.allowsCrossApplicationInput(); }

    // Chooses the backend for `session` and logs the choice (category app); when the features
    // are off, logs why at warning level.
    static CrossApplicationPlatform create(const DisplaySession& session, Scheduler& scheduler);
    // In-memory seams throughout (tests); `crossApplicationInput` says what the session allows.
    static CrossApplicationPlatform inMemory(bool crossApplicationInput = true);

    CrossApplicationPlatform();
    ~CrossApplicationPlatform();
    CrossApplicationPlatform(CrossApplicationPlatform&&) noexcept;
    CrossApplicationPlatform& operator=(CrossApplicationPlatform&&) noexcept;
};

} // namespace penwick
