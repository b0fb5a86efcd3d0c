#include "crossapp/CrossApplicationPlatform.h"

#include "logging/Log.h"
#include "platform/accessibility/AtspiReader.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "platform/input/InputMethodBridge.h"
#include "platform/input/InputMethodInput.h"
#include "platform/input/ManualInputObserver.h"
#include "platform/input/RecordingKeyInjector.h"
#include "platform/input/RoutedInput.h"
#include "platform/input/X11InputObserver.h"
#include "platform/input/X11KeyGrabber.h"
#include "platform/input/X11KeyInjector.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/pasteboard/QtPasteboard.h"
#include "platform/pasteboard/WaylandPasteboard.h"
#include "platform/pasteboard/X11Pasteboard.h"
#include "platform/windows/KWinWindows.h"
#include "platform/windows/RoutedFrontmostApplication.h"
#include "platform/windows/X11FrontmostApplication.h"

#include <QDBusConnection>

namespace penwick {

CrossApplicationPlatform::CrossApplicationPlatform() = default;
CrossApplicationPlatform::~CrossApplicationPlatform() = default;
CrossApplicationPlatform::CrossApplicationPlatform(CrossApplicationPlatform&&) noexcept = default;
CrossApplicationPlatform&
CrossApplicationPlatform::operator=(CrossApplicationPlatform&&) noexcept = default;

namespace {

std::unique_ptr<X11Pasteboard> x11Pasteboard() {
    auto x11 = std::make_unique<X11Pasteboard>();
    QObject::connect(x11.get(), &X11Pasteboard::ownerUnreachable, [] {
        Log::warning(Log::Category::app,
                     QStringLiteral("The clipboard owner could not reach the X server: pastes "
                                    "count as landed when any program fetches them"));
    });
    return x11;
}

// The clipboard of the session: the program serves its own content where it can see who
// fetches it (its X11 selection owner), else from the Wayland side where the compositor lets a
// program without a window do that; GNOME has no such protocol but relays XWayland's clipboard.
// XWayland's programs read the Wayland one through the compositor's bridge, watched on XWayland.
std::unique_ptr<Pasteboard> sessionPasteboard(const DisplaySession& session) {
    if (session.kind == DisplaySession::Kind::none)
        return std::make_unique<InMemoryPasteboard>();
    if (session.isWaylandSession()) {
        auto wayland = std::make_unique<WaylandPasteboard>(QByteArray(),
                                                           session.allowsCrossApplicationInput());
        if (wayland->isAvailable()) {
            Log::info(Log::Category::app,
                      QStringLiteral("The compositor's data-control clipboard serves pastes — "
                                     "any program's fetch counts as landed"));
            return wayland;
        }
    }
    if (session.allowsCrossApplicationInput()) {
        auto x11 = x11Pasteboard();
        if (session.isWaylandSession())
            x11->bridgeToWayland(
                qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME")));
        return x11;
    }
    return std::make_unique<QtPasteboard>();
}

std::unique_ptr<InputMethodBridge> publishedInputMethod(const QString& engineProgram) {
    auto bridge = std::make_unique<InputMethodBridge>(
        QDBusConnection::sessionBus(),
        engineProgram.isEmpty() ? InputMethodBridge::installedEngineProgram() : engineProgram);
    if (!bridge->publish()) {
        Log::warning(Log::Category::app,
                     QStringLiteral("Penwick's input method cannot be reached: no session bus"));
        return nullptr;
    }
    QObject::connect(bridge.get(), &InputMethodBridge::engineRefused,
                     [](const QString& program, uint uid) {
                         Log::warning(Log::Category::app,
                                      QStringLiteral("An input-method engine that is not "
                                                     "Penwick's asked to be heard — refused"),
                                      {{QStringLiteral("program"), program},
                                       {QStringLiteral("uid"), QString::number(uid)}});
                     });
    QObject::connect(bridge.get(), &InputMethodBridge::engineChanged, [](bool present) {
        Log::info(Log::Category::app, present
                                          ? QStringLiteral("Penwick's input method is switched on")
                                          : QStringLiteral("Penwick's input method went away"));
    });
    return bridge;
}

// Under KDE's compositor (not sway, which tells through its own socket): asked where the window
// is each time a field takes the focus, and again as its caret moves once the answer is old.
std::unique_ptr<KWinWindows> kwinWindowsFor(const DisplaySession& session,
                                            InputMethodBridge* bridge, Scheduler& scheduler) {
    if (!bridge || !session.isWaylandSession() || !qEnvironmentVariableIsEmpty("SWAYSOCK") ||
        !qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE")))
        return nullptr;
    auto windows = std::make_unique<KWinWindows>(QDBusConnection::sessionBus(), scheduler);
    if (!windows->publish())
        return nullptr;
    KWinWindows* asked = windows.get();
    QObject::connect(bridge, &InputMethodBridge::focusChanged, asked, [bridge, asked] {
        if (bridge->hasFocusedField())
            asked->ask();
    });
    QObject::connect(bridge, &InputMethodBridge::caretChanged, asked,
                     [asked] { asked->refresh(); });
    return windows;
}

} // namespace

CrossApplicationPlatform CrossApplicationPlatform::create(const DisplaySession& session,
                                                          Scheduler& scheduler,
                                                          const QString& engineProgram) {
    CrossApplicationPlatform platform;
    platform.session = session;
    platform.pasteboard = sessionPasteboard(session);
    if (session.isWaylandSession())
        platform.inputMethod = publishedInputMethod(engineProgram);
    InputMethodBridge* bridge = platform.inputMethod.get();
    platform.kwinWindows = kwinWindowsFor(session, bridge, scheduler);
    const bool x11 = session.allowsCrossApplicationInput();

    std::unique_ptr<KeyInjector> x11Injector;
    std::unique_ptr<FrontmostApplicationSource> x11Frontmost;
    if (x11) {
        // Told from the injector's worker, a moment after the start.
        x11Injector = std::make_unique<X11KeyInjector>(QByteArray(), [](bool available) {
            if (!available) {
                Log::warning(Log::Category::app,
                             QStringLiteral("The X server offers no XTEST: pasting into other "
                                            "applications is off"));
            }
        });
        x11Frontmost = std::make_unique<X11FrontmostApplication>();
        platform.accessibility = std::make_unique<AtspiReader>(scheduler);
        platform.makeKeyGrabber = [] { return std::make_unique<X11KeyGrabber>(); };
    }
    const auto x11Observer = [x11](const QString& threadName) -> std::unique_ptr<InputObserver> {
        if (!x11)
            return nullptr;
        // Releases and keyboard requests too: the expansion accounts for every key.
        return std::make_unique<X11InputObserver>(threadName, QByteArray(), true, true);
    };

    if (bridge) {
        platform.backend =
            x11 ? QStringLiteral("x11+input-method") : QStringLiteral("input-method");
        platform.injector = std::make_unique<RoutedKeyInjector>(
            std::move(x11Injector), std::make_unique<InputMethodKeyInjector>(*bridge, scheduler),
            bridge);
        auto frontmost = std::make_unique<RoutedFrontmostApplication>(
            std::move(x11Frontmost), [bridge]() -> std::optional<QString> {
                const auto field = bridge->focusedField();
                return bridge->hasFocusedField() && field ? std::optional<QString>(field->client)
                                                          : std::nullopt;
            });
        QObject::connect(bridge, &InputMethodBridge::focusChanged, frontmost.get(),
                         &RoutedFrontmostApplication::inputMethodFocusChanged);
        platform.frontmost = std::move(frontmost);
        platform.makeInputObserver = [bridge, x11Observer](const QString& threadName) {
            return std::make_unique<RoutedInputObserver>(
                x11Observer(threadName), std::make_unique<InputMethodObserver>(*bridge), bridge);
        };
        platform.makePanelKeyGrabber = [bridge, x11] {
            return std::make_unique<RoutedKeyGrabber>(
                x11 ? std::make_unique<X11KeyGrabber>() : nullptr,
                std::make_unique<InputMethodKeyGrabber>(*bridge), bridge);
        };
    } else if (x11) {
        platform.backend = QStringLiteral("x11");
        platform.injector = std::move(x11Injector);
        platform.frontmost = std::move(x11Frontmost);
        platform.makeInputObserver = x11Observer;
    } else {
        platform.backend = QStringLiteral("unavailable");
    }
    // What no backend serves says it is unavailable.
    if (!platform.injector)
        platform.injector = std::make_unique<RecordingKeyInjector>(false);
    if (!platform.frontmost)
        platform.frontmost = std::make_unique<InMemoryFrontmostApplication>();
    if (!platform.accessibility)
        platform.accessibility = std::make_unique<InMemoryAccessibilityReader>(false);
    if (!platform.makeKeyGrabber)
        platform.makeKeyGrabber = [] { return std::make_unique<InMemoryKeyGrabber>(false); };
    if (!platform.makeInputObserver) {
        platform.makeInputObserver = [](const QString&) {
            return std::make_unique<ManualInputObserver>(false);
        };
    }
    Log::info(Log::Category::app, QStringLiteral("Cross-application backend chosen"),
              {{QStringLiteral("backend"), platform.backend},
               {QStringLiteral("session"), session.name()}});
    if (!platform.allowsCrossApplicationInput())
        Log::warning(Log::Category::app, session.unavailableMessage());
    return platform;
}

CrossApplicationPlatform CrossApplicationPlatform::inMemory(bool crossApplicationInput) {
    CrossApplicationPlatform platform;
    platform.session.kind =
        crossApplicationInput ? DisplaySession::Kind::x11 : DisplaySession::Kind::wayland;
    platform.backend = QStringLiteral("memory");
    // PRIMARY as on X11, the session where other applications can be reached.
    platform.pasteboard = std::make_unique<InMemoryPasteboard>(nullptr, crossApplicationInput);
    platform.injector = std::make_unique<RecordingKeyInjector>(crossApplicationInput);
    platform.frontmost = std::make_unique<InMemoryFrontmostApplication>();
    platform.accessibility = std::make_unique<InMemoryAccessibilityReader>(crossApplicationInput);
    platform.makeKeyGrabber = [crossApplicationInput] {
        return std::make_unique<InMemoryKeyGrabber>(crossApplicationInput);
    };
    platform.makeInputObserver = [crossApplicationInput](const QString&) {
        return std::make_unique<ManualInputObserver>(crossApplicationInput);
    };
    return platform;
}

} // namespace penwick
