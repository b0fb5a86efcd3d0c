#pragma once

#include "foundation/NotificationCenter.h"
#include "model/Workspace.h"
#include "platform/store/PersistentIdentifier.h"
#include "settings/SettingsTab.h"
#include "ui/shell/SidebarViewModel.h"

#include <QObject>

#include <array>
#include <optional>
#include <utility>

namespace penwick {

class WhatsNewService;
class WorkspaceManager;

// The signed-in main window: which destination screen the content panel shows, which full-window
// layers are up, and what a change of workspace does to the template library. Main thread only.
//
// Layers of later subsystems (template and style editors, settings, Learn, "What's New"
// showcase) are wiring points: a layer is offered only once its screen exists, so the sidebar's
// entry for a missing one is shown disabled rather than opening nothing.
class ContentViewModel final : public QObject {
    Q_OBJECT
public:
    enum class Screen { templates, playbook, styles, tools, teamComingSoon };

    static inline const QString kOpenStylesScreen =
        QStringLiteral("com.vantu.penwick.openStylesScreen");
    static inline const QString kCategoriesChanged =
        QStringLiteral("com.vantu.penwick.categoriesChanged");
    static inline const QString kOpenInEditor = QStringLiteral("com.vantu.penwick.openInEditor");
    // Opens settings at the place the object names: a tab ("tools"), or a tab and a section of
    // its page ("tools/aiProvider"). The helper panel asks for it.
    static inline const QString kOpenSettings = QStringLiteral("com.vantu.penwick.openSettings");

    ContentViewModel(WorkspaceManager& workspaces, WhatsNewService* whatsNew,
                     NotificationCenter& notifications, QObject* parent = nullptr);
    ~ContentViewModel() override;

    SidebarViewModel& sidebar() { return m_sidebar; }
    SidebarDestination activeDestination() const { return m_sidebar.activeDestination(); }
    // The team placeholder shows its coming-soon screen whatever the destination.
    Screen shownScreen() const;
    // The three background stops of the current workspace, top to bottom.
    std::array<QColor, 3> gradientColors() const;

    bool isSettingsLayerAvailable() const { return m_settingsAvailable; }
    bool isLearnLayerAvailable() const { return m_learnAvailable; }
    void setSettingsLayerAvailable(bool available);
    void setLearnLayerAvailable(bool available);
    bool showSettings() const { return m_showSettings; }
    bool showLearn() const { return m_showLearn; }
    // The tab (and the section of its page) the settings layer was asked to open on; taken once
    // by the layer as it is built, or by the one shown on settingsPlaceRequested().
    std::optional<SettingsTab> takeRequestedSettingsTab() {
        return std::exchange(m_settingsTab, {});
    }
    QString takeRequestedSettingsSection() { return std::exchange(m_settingsSection, {}); }
    // True while any layer is up: the sidebar and the content panel then take no input.
    bool isAnyOverlayPresented() const { return m_showSettings || m_showLearn; }

    // The once-per-window "What's New" check; later calls do nothing.
    void runWhatsNewCheck();

public Q_SLOTS:
    void openSettings();
    void dismissSettings();
    void openLearn();
    void dismissLearn();

Q_SIGNALS:
    // Anything the view shows changed.
    void changed();
    // "com.vantu.penwick.openInEditor" named template `id` of the library: its editor should open
    // (the library destination is already in front).
    void openTemplateRequested(const penwick::PersistentIdentifier& id);
    // A place in the settings was asked for while they are shown: the layer should go there.
    void settingsPlaceRequested();

private:
    void onWorkspaceChanged();

    WorkspaceManager& m_workspaces;
    WhatsNewService* m_whatsNew;
    SidebarViewModel m_sidebar;
    Workspace m_lastWorkspace;
    bool m_settingsAvailable = false;
    bool m_learnAvailable = false;
    bool m_showSettings = false;
    bool m_showLearn = false;
    std::optional<SettingsTab> m_settingsTab;
    QString m_settingsSection;
    bool m_checkedWhatsNew = false;
    ObserverHandle m_openStyles;
    ObserverHandle m_categoriesChanged;
    ObserverHandle m_openInEditor;
    ObserverHandle m_openSettings;
};

} // namespace penwick
