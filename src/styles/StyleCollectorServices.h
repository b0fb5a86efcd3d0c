#pragma once

#include "styles/BrowserTabDetector.h"
#include "styles/StyleSampleCollectorCoordinator.h"

#include <QPointer>

#include <memory>

namespace penwick {

class BrowserTabReader;
class FrontmostApplicationSource;
class Scheduler;
class StyleNamingQueue;
class TextCaptureService;
class UserDefaults;

// The desktop side of every sample collection: the selection capture, the frontmost
// application, the browser-tab detection and the accessibility switch, the naming queue and the
// preferences. Each collection takes a fresh set of collaborators from it; the store, the target
// style and the panel are the opener's. Any seam may be missing (a session without a display
// or an accessibility bus): a collection then reports what it cannot do. Main thread only; it
// must outlive the collections it served.
class StyleCollectorServices {
public:
    struct Seams {
        TextCaptureService* capture = nullptr;
        FrontmostApplicationSource* frontmost = nullptr;
        BrowserTabReader* browserTabs = nullptr;
        StyleNamingQueue* naming = nullptr;
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        qint64 ownProcessId = 0;
    };

    explicit StyleCollectorServices(Seams seams);
    ~StyleCollectorServices();

    StyleSampleCollectorCoordinator::Collaborators collaborators() const;

private:
    Seams m_seams;
    std::unique_ptr<BrowserTabDetector> m_detector;
};

} // namespace penwick
