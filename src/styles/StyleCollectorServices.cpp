#include "styles/StyleCollectorServices.h"

#include "crossapp/TextCaptureService.h"
#include "platform/accessibility/BrowserTabReader.h"

namespace penwick {

StyleCollectorServices::StyleCollectorServices(Seams seams) : m_seams(seams) {
    if (m_seams.frontmost && m_seams.browserTabs && m_seams.scheduler) {
        m_detector = std::make_unique<BrowserTabDetector>(*m_seams.frontmost, *m_seams.browserTabs,
                                                          *m_seams.scheduler);
    }
}

StyleCollectorServices::~StyleCollectorServices() = default;

StyleSampleCollectorCoordinator::Collaborators StyleCollectorServices::collaborators() const {
    StyleSampleCollectorCoordinator::Collaborators c;
    if (TextCaptureService* capture = m_seams.capture) {
        c.captureSelection = [capture] { return capture->captureSelectedText(); };
    }
    c.naming = m_seams.naming;
    c.frontmost = m_seams.frontmost;
    if (BrowserTabDetector* detector = m_detector.get()) {
        c.detectBrowserTab = [detector](ApplicationIdentity application) {
            return detector->detect(std::move(application));
        };
        c.warmUpAutomation = [detector] { return detector->warmUpAutomation(); };
    }
    if (BrowserTabReader* reader = m_seams.browserTabs) {
        c.enableAccessibility = [reader] { return reader->enableAccessibility(); };
    }
    c.defaults = m_seams.defaults;
    c.ownProcessId = m_seams.ownProcessId;
    return c;
}

} // namespace penwick
