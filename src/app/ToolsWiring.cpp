#include "app/ToolsWiring.h"

#include "ai/AIService.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "editor/core/RichTextCodec.h"
#include "helper/ResultCopyCoordinator.h"
#include "translation/TranslationService.h"
#include "ui/account/AuthGate.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/ContentViewModel.h"

#include <QAction>

namespace penwick {

ToolsShellWiring::ToolsShellWiring(AppServices& services)
    : m_translateCoordinator(std::make_unique<TranslateToolCoordinator>()),
      m_rewriteCoordinator(std::make_unique<RewriteToolCoordinator>()) {
    for (ResultCopyCoordinator* coordinator :
         {static_cast<ResultCopyCoordinator*>(m_translateCoordinator.get()),
          static_cast<ResultCopyCoordinator*>(m_rewriteCoordinator.get())}) {
        coordinator->setPasteService(services.platform.expansion.pasteService.get());
        coordinator->setAnalyticsService(services.analytics.telemetry.analytics);
    }
    const TranslationAssembly& translation = services.ai.translation;
    m_services = {
        services.ai.ai.service.get(),   m_translateCoordinator.get(),
        m_rewriteCoordinator.get(),     [&translation] { return translation.makeService(); },
        &services.environment.defaults, &services.environment.mainThread,
        &services.environment.clock,    std::make_shared<PlatformRichTextCodec>()};
    // The tools' "AI is not set up" card leads where the helper panel's does.
    m_services.openAIProviderSettings = [&notifications = services.notifications] {
        notifications.post(ContentViewModel::kOpenSettings,
                           QStringLiteral("tools/") + SettingsView::kAIProviderSection);
    };
}

ToolsShellWiring::~ToolsShellWiring() = default;

std::function<void(QWidget*)> ToolsShellWiring::layersMaker(QPointer<MainWindow> window,
                                                            QPointer<AuthGate> gate) const {
    return [services = m_services, layers = m_layers, window, gate](QWidget* view) {
        *layers = new ToolLayers(services, view);
        if (!window)
            return;
        // Each action is its own context: the content may go while the window is being torn
        // down, after its menus.
        for (QAction* action : {window->translateToolAction(), window->rewriteToolAction()}) {
            action->setEnabled(!gate || !gate->isContentCovered());
            QObject::connect(view, &QObject::destroyed, action,
                             [action] { action->setEnabled(false); });
        }
    };
}

void ToolsShellWiring::connectMenu(MainWindow& window, AuthGate& gate, QObject* context) const {
    QObject::connect(
        &gate, &AuthGate::contentCoveredChanged, context, [&window, &gate](bool covered) {
            for (QAction* action : {window.translateToolAction(), window.rewriteToolAction()})
                action->setEnabled(!covered && gate.mainContent());
        });
    QObject::connect(window.translateToolAction(), &QAction::triggered, context,
                     [layers = m_layers] {
                         if (*layers)
                             (*layers)->openTranslate();
                     });
    QObject::connect(window.rewriteToolAction(), &QAction::triggered, context, [layers = m_layers] {
        if (*layers)
            (*layers)->openRewrite();
    });
}

} // namespace penwick
