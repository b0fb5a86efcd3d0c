#include "ui/shell/ContentViewModel.h"

#include "model/Template.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "settings/WhatsNewService.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"

namespace penwick {

ContentViewModel::ContentViewModel(WorkspaceManager& workspaces, WhatsNewService* whatsNew,
                                   NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_workspaces(workspaces), m_whatsNew(whatsNew),
      m_lastWorkspace(workspaces.currentWorkspace()) {
    connect(&m_sidebar, &SidebarViewModel::activeDestinationChanged, this,
            &ContentViewModel::changed);
    connect(&m_sidebar, &SidebarViewModel::learnRequested, this, &ContentViewModel::openLearn);
    connect(&m_sidebar, &SidebarViewModel::settingsRequested, this,
            &ContentViewModel::openSettings);
    connect(&workspaces, &WorkspaceManager::currentWorkspaceChanged, this,
            &ContentViewModel::onWorkspaceChanged);
    // A switch to a real workspace builds its stores after the workspace changed: the new store
    // gets the selection the workspace had when it was last left.
    connect(&workspaces, &WorkspaceManager::currentStoreChanged, this, [this] {
        if (const auto store = TemplatesAssembly::currentStore(m_workspaces)) {
            store->restoreSelection(m_workspaces.currentWorkspace().id);
        }
        Q_EMIT changed();
    });
    m_openStyles = notifications.observe(kOpenStylesScreen, [this](const QVariant&) {
        m_sidebar.setActiveDestination(SidebarDestination::styles);
    });
    m_categoriesChanged = notifications.observe(kCategoriesChanged, [this](const QVariant&) {
        if (const auto store = m_workspaces.currentStore()) {
            store->fetchCategories();
        }
    });
    m_openSettings = notifications.observe(kOpenSettings, [this](const QVariant& object) {
        const QString place = object.toString();
        for (SettingsTab tab : {SettingsTab::profile, SettingsTab::team, SettingsTab::general,
                                SettingsTab::tools, SettingsTab::shortcuts, SettingsTab::about})
            if (settingsTabName(tab) == place.section(QLatin1Char('/'), 0, 0))
                m_settingsTab = tab;
        m_settingsSection = m_settingsTab ? place.section(QLatin1Char('/'), 1) : QString();
        const bool wasShown = m_showSettings;
        openSettings();
        // The layer shown goes there now; otherwise the place waits for the layer built now.
        if (wasShown && m_settingsTab)
            Q_EMIT settingsPlaceRequested();
        if (wasShown || !m_showSettings) {
            m_settingsTab.reset();
            m_settingsSection.clear();
        }
    });
    m_openInEditor = notifications.observe(kOpenInEditor, [this](const QVariant& object) {
        if (object.metaType() != QMetaType::fromType<PersistentIdentifier>())
            return;
        const auto id = object.value<PersistentIdentifier>();
        if (id.entity != &Template::entityDescription() ||
            !m_workspaces.container().mainContext().record(id))
            return;
        m_sidebar.setActiveDestination(SidebarDestination::templates);
        Q_EMIT openTemplateRequested(id);
    });
}

ContentViewModel::~ContentViewModel() = default;

ContentViewModel::Screen ContentViewModel::shownScreen() const {
    if (m_workspaces.currentWorkspace().id == Workspace::teamPlaceholder().id) {
        return Screen::teamComingSoon;
    }
    switch (activeDestination()) {
    case SidebarDestination::templates:
        return Screen::templates;
    case SidebarDestination::playbook:
        return Screen::playbook;
    case SidebarDestination::styles:
        return Screen::styles;
    case SidebarDestination::tools:
        break;
    }
    return Screen::tools;
}

std::array<QColor, 3> ContentViewModel::gradientColors() const {
    return m_workspaces.currentWorkspace().gradientColors();
}

void ContentViewModel::setSettingsLayerAvailable(bool available) {
    m_settingsAvailable = available;
    Q_EMIT changed();
}

void ContentViewModel::setLearnLayerAvailable(bool available) {
    m_learnAvailable = available;
    Q_EMIT changed();
}

void ContentViewModel::openSettings() {
    if (m_settingsAvailable && !m_showSettings) {
        m_showSettings = true;
        Q_EMIT changed();
    }
}

void ContentViewModel::dismissSettings() {
    if (m_showSettings) {
        m_showSettings = false;
        Q_EMIT changed();
    }
}

void ContentViewModel::openLearn() {
    if (m_learnAvailable && !m_showLearn) {
        m_showLearn = true;
        Q_EMIT changed();
    }
}

void ContentViewModel::dismissLearn() {
    if (m_showLearn) {
        m_showLearn = false;
        Q_EMIT changed();
    }
}

void ContentViewModel::runWhatsNewCheck() {
    if (m_checkedWhatsNew) {
        return;
    }
    m_checkedWhatsNew = true;
    if (m_whatsNew) {
        m_whatsNew->checkOnLaunch();
    }
}

void ContentViewModel::onWorkspaceChanged() {
    const Workspace previous = m_lastWorkspace;
    const Workspace current = m_workspaces.currentWorkspace();
    m_lastWorkspace = current;
    if (previous == current) {
        return;
    }
    // The library keeps the open collection per workspace; a placeholder workspace leaves the
    // store as it was, so it is saved and restored under the placeholder's own key.
    if (const auto store = TemplatesAssembly::currentStore(m_workspaces)) {
        store->saveSelection(previous.id);
        // The template editor closes as the workspace's store is replaced (its layer follows it).
        store->selection().exitSelectionMode();
        store->restoreSelection(current.id);
    }
    Q_EMIT changed();
}

} // namespace penwick
