#include "expansion/CrossApplicationPlatform.h"

#include "logging/Log.h"
#include "platform/accessibility/AtspiReader.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "platform/input/ManualInputObserver.h"
#include "platform/input/RecordingKeyInjector.h"
#include "platform/input/X11InputObserver.h"
#include "platform/input/X11KeyGrabber.h"
#include "platform/input/X11KeyInjector.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/pasteboard/QtPasteboard.h"
#include "platform/pasteboard/X11Pasteboard.h"
#include "platform/windows/X11FrontmostApplication.h"

namespace penwick {

CrossApplicationPlatform::CrossApplicationPlatform() = default;
CrossApplicationPlatform::~CrossApplicationPlatform() = default;
CrossApplicationPlatform::CrossApplicationPlatform(CrossApplicationPlatform&&) noexcept = default;
CrossApplicationPlatform&
CrossApplicationPlatform::operator=(CrossApplicationPlatform&&) noexcept = default;

namespace {

void fillUnavailable(CrossApplicationPlatform& platform) {
    platform.injector = std::make_unique<RecordingKeyInjector>(false);
    platform.frontmost = std::make_unique<InMemoryFrontmostApplication>();
    platform.accessibility = std::make_unique<InMemoryAccessibilityReader>(false);
    platform.makeKeyGrabber = [] { return std::make_unique<InMemoryKeyGrabber>(false); };
    platform.makeInputObserver = [](const QString&) {
        return std::make_unique<ManualInputObserver>(false);
    };
}

} // namespace

CrossApplicationPlatform CrossApplicationPlatform::create(const DisplaySession& session,
                                                          Scheduler& scheduler) {
    CrossApplicationPlatform platform;
    platform.session = session;
    // The clipboard is the system's under every session that has one. Where X11 carries it,
    // the program serves its own content from a selection owner that sees who fetches it; the
    // owner connects on its own thread, and one that cannot reach the server leaves the
    // pasteboard working as Qt's.
    if (session.kind == DisplaySession::Kind::none) {
        platform.pasteboard = std::make_unique<InMemoryPasteboard>();
    } else if (session.allowsCrossApplicationInput()) {
        auto x11 = std::make_unique<X11Pasteboard>();
        QObject::connect(x11.get(), &X11Pasteboard::ownerUnreachable, [] {
            Log::warning(Log::Category::app,
                         QStringLiteral("The clipboard owner could not reach the X server: pastes "
                                        "count as landed when any program fetches them"));
        });
        platform.pasteboard = std::move(x11);
    } else {
        platform.pasteboard = std::make_unique<QtPasteboard>();
    }

    if (session.allowsCrossApplicationInput()) {
        platform.backend = QStringLiteral("x11");
        // Told from the injector's worker, a moment after the start.
        platform.injector = std::make_unique<X11KeyInjector>(QByteArray(), [](bool available) {
            if (!available) {
                Log::warning(Log::Category::app,
                             QStringLiteral("The X server offers no XTEST: pasting into other "
                                            "applications is off"));
            }
        });
        platform.frontmost = std::make_unique<X11FrontmostApplication>();
        platform.accessibility = std::make_unique<AtspiReader>(scheduler);
        platform.makeKeyGrabber = [] { return std::make_unique<X11KeyGrabber>(); };
        platform.makeInputObserver = [](const QString& threadName) {
            // Releases and keyboard requests too: the expansion accounts for every key.
            return std::make_unique<X11InputObserver>(threadName, QByteArray(), true, true);
        };
    } else {
        platform.backend = QStringLiteral("unavailable");
        fillUnavailable(platform);
    }
    Log::info(Log::Category::app, QStringLiteral("Cross-application backend chosen"),
              {{QStringLiteral("backend"), platform.backend},
               {QStringLiteral("session"), session.name()}});
    if (!session.allowsCrossApplicationInput())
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
