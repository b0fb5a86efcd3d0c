#pragma once

#include "ui/tools/ToolLayers.h"

#include <QPointer>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace penwick {

class AppServices;
class AuthGate;
class MainWindow;
class RewriteToolCoordinator;
class TranslateToolCoordinator;

// The main window's AI tools (Tools ▸ Translate, Rewrite): their companions, which paste and
// report the results, made once; the layers of each signed-in content over them; and the menu
// commands, which open the layers of the content of the moment.
class ToolsShellWiring {
public:
    explicit ToolsShellWiring(AppServices& services);
    ~ToolsShellWiring();

    // Builds the tools' layers over the signed-in content `view`, which the Tools menu then
    // opens; its commands are enabled while `gate` leaves the content uncovered, and go off
    // with the content. Holds nothing of this wiring but its companions.
    std::function<void(QWidget* view)> layersMaker(QPointer<MainWindow> window,
                                                   QPointer<AuthGate> gate) const;
    // The Tools menu's commands, and their following whether the gate covers the content (one
    // overlay at a time: the tools' would open hidden under the gate's screens).
    void connectMenu(MainWindow& window, AuthGate& gate, QObject* context) const;

private:
    std::unique_ptr<TranslateToolCoordinator> m_translateCoordinator;
    std::unique_ptr<RewriteToolCoordinator> m_rewriteCoordinator;
    ToolLayers::Services m_services;
    std::shared_ptr<QPointer<ToolLayers>> m_layers = std::make_shared<QPointer<ToolLayers>>();
};

} // namespace penwick
