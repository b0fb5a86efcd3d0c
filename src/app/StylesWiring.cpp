#include "app/StylesWiring.h"

#include "app/AppServices.h"
#include "editor/core/RichTextCodec.h"
#include "fetch/WebsiteFaviconService.h"
#include "platform/accessibility/AccessibilityReader.h"
#include "platform/accessibility/BrowserTabReader.h"
#include "styles/StyleCollectorServices.h"
#include "ui/styles/PWStyleSampleCollectorPanel.h"
#include "ui/styles/StylesDestination.h"

#include <QCoreApplication>
#include <QPointer>

namespace penwick {

StylesScreenFactory makeStylesScreen(AppServices& services) {
    auto collectorServices = std::make_shared<StyleCollectorServices>(StyleCollectorServices::Seams{
        services.platform.expansion.textCapture.get(),
        services.backends.crossApplication.frontmost.get(),
        dynamic_cast<BrowserTabReader*>(services.backends.crossApplication.accessibility.get()),
        &services.styles.naming(), &services.environment.defaults, &services.environment.mainThread,
        QCoreApplication::applicationPid()});
    StyleCollectionFlow::CollaboratorSource collectors =
        [collectorServices, &mainThread = services.environment.mainThread] {
            auto c = collectorServices->collaborators();
            c.makePanel = PWStyleSampleCollectorPanel::factory(mainThread);
            return c;
        };
    auto editors = std::make_shared<const EditorCollaborators>(
        EditorCollaborators{services.environment.mainThread, services.environment.clock,
                            std::make_shared<PlatformRichTextCodec>()});
    return [&workspaces = *services.workspace.manager, collectors,
            editors](QWidget* overlayHost, QWidget* screens) -> QWidget* {
        return new StylesDestination(
            {&workspaces, [host = QPointer<QWidget>(overlayHost)] { return host.data(); },
             collectors, editors,
             [](QString host) { return WebsiteFaviconService::shared().icon(std::move(host)); }},
            screens);
    };
}

} // namespace penwick
