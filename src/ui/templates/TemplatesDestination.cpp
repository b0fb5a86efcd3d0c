#include "ui/templates/TemplatesDestination.h"

#include "model/WorkspaceManager.h"
#include "templates/TemplatesAssembly.h"
#include "ui/templates/TemplatesScreen.h"

#include <QVBoxLayout>

namespace penwick {

TemplatesDestination::TemplatesDestination(Services services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("templates_destination"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(m_services.workspaces, &WorkspaceManager::currentStoreChanged, this,
            &TemplatesDestination::rebuild);
    rebuild();
}

TemplatesDestination::~TemplatesDestination() = default;

void TemplatesDestination::rebuild() {
    if (m_screen) {
        layout()->removeWidget(m_screen);
        // Deleted now: it must not outlive the store it was built over by a turn of the loop.
        delete m_screen;
    }
    const auto store = TemplatesAssembly::currentStore(*m_services.workspaces);
    if (!store) {
        return;
    }
    TemplatesScreenDependencies dependencies;
    dependencies.store = store;
    dependencies.scheduler = m_services.scheduler;
    dependencies.defaults = m_services.defaults;
    dependencies.notifications = m_services.notifications;
    dependencies.pasteService = m_services.pasteService;
    m_screen = new TemplatesScreen(std::move(dependencies), this);
    connect(m_screen, &TemplatesScreen::openTemplate, this, &TemplatesDestination::openTemplate);
    connect(m_screen, &TemplatesScreen::createTemplate, this,
            &TemplatesDestination::createTemplate);
    layout()->addWidget(m_screen);
}

} // namespace penwick
