#include "app/ContentWiring.h"

#include "app/AppServices.h"
#include "model/WorkspaceManager.h"
#include "settings/WhatsNewService.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "ui/learn/LearnOverlayView.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/ContentViewModel.h"
#include "ui/templates/TemplatesDestination.h"
#include "ui/templates/TemplatesScreen.h"

#include <utility>

namespace penwick {

namespace {

using EditorLayer = std::shared_ptr<QPointer<TemplateEditorLayer>>;

// The library screen, whose tiles open (or create) a template in the editor `layer`.
ContentView::ScreenFactory libraryScreen(TemplatesDestination::Services library, EditorLayer layer,
                                         std::function<bool()> firstFrameDrawn) {
    return [library, layer, firstFrameDrawn](QWidget* screens) -> QWidget* {
        // Built once the first frame is drawn, the library shows its tiles at once, even before
        // the lists' own turn came.
        if (firstFrameDrawn()) {
            if (const auto store = TemplatesAssembly::currentStore(*library.workspaces))
                store->computeLists();
        }
        auto* destination = new TemplatesDestination(library, screens);
        QObject::connect(destination, &TemplatesDestination::openTemplate, destination,
                         [layer](const PersistentIdentifier& id) {
                             if (*layer)
                                 (*layer)->openTemplate(id);
                         });
        QObject::connect(destination, &TemplatesDestination::createTemplate, destination,
                         [layer](const std::shared_ptr<TemplateCategory>& category) {
                             if (*layer)
                                 (*layer)->createTemplate(category);
                         });
        return destination;
    };
}

// The settings window, opened for one place (a notice's "Choose Shortcut…", the AI provider's
// settings) on that place first; asked for while it is shown, it goes there.
void setSettingsLayer(ContentView& view, ContentViewModel& model,
                      const SettingsWindowModel::Dependencies& settingsWindow,
                      const std::shared_ptr<ContentHandles>& handles) {
    view.setSettingsLayer([settingsWindow, handles, model = &model](
                              QWidget* host, std::function<void()> dismiss) -> QWidget* {
        auto* settings = new SettingsView(settingsWindow, std::move(dismiss), host);
        const auto asked = model->takeRequestedSettingsTab();
        const QString section = model->takeRequestedSettingsSection();
        if (const auto next = std::exchange(handles->nextSettingsTab, std::nullopt))
            settings->model().selectTab(*next);
        else if (asked)
            settings->goTo(*asked, section);
        return settings;
    });
    QObject::connect(&model, &ContentViewModel::settingsPlaceRequested, &view,
                     [model = &model, view = &view] {
                         const auto tab = model->takeRequestedSettingsTab();
                         const QString section = model->takeRequestedSettingsSection();
                         if (auto* settings = qobject_cast<SettingsView*>(view->settingsLayer());
                             settings && tab)
                             settings->goTo(*tab, section);
                     });
}

} // namespace

AuthGate::ContentFactory makeContentFactory(AppServices& services, ContentShell shell) {
    WorkspaceManager& workspaces = *services.workspace.manager;
    const TemplatesDestination::Services library{
        &workspaces, &services.environment.mainThread, &services.environment.defaults,
        &services.notifications, services.platform.expansion.pasteService.get()};
    LearnDependencies learn{shell.learnProgress, services.analytics.telemetry.analytics.get(),
                            &services.environment.mainThread};
    learn.desktopShortcut = services.backends.crossApplication.session.isWaylandSession();
    return [&workspaces, whatsNew = services.analytics.settings.whatsNew.get(),
            &notifications = services.notifications, library, learn,
            shell = std::move(shell)](QWidget* parent) {
        auto* model = new ContentViewModel(workspaces, whatsNew, notifications);
        // The template editor opens over the whole content and closes back to the library.
        auto layer = std::make_shared<QPointer<TemplateEditorLayer>>();
        auto* view = new ContentView(*model, workspaces,
                                     libraryScreen(library, layer, shell.firstFrameDrawn), parent);
        model->setParent(view);
        view->setStylesScreen([stylesScreen = shell.stylesScreen, view](QWidget* screens) {
            return stylesScreen(view, screens);
        });
        view->setLearnLayer([learn](QWidget* host, std::function<void()> dismiss) -> QWidget* {
            return new LearnOverlayView(learn, std::move(dismiss), host);
        });
        setSettingsLayer(*view, *model, shell.settingsWindow, shell.handles);
        shell.handles->model = model;
        shell.handles->view = view;
        *layer = new TemplateEditorLayer(shell.editing, view, view);
        // "Open in editor" from the helper panel: the library is in front, the editor opens.
        QObject::connect(model, &ContentViewModel::openTemplateRequested, *layer,
                         [layer](const PersistentIdentifier& id) {
                             if (*layer)
                                 (*layer)->openTemplate(id);
                         });
        shell.makeToolLayers(view);
        QObject::connect(&workspaces, &WorkspaceManager::currentStoreChanged, *layer,
                         &TemplateEditorLayer::workspaceChanged);
        return view;
    };
}

void openSettingsTab(ContentHandles& content, SettingsTab tab) {
    if (!content.model)
        return;
    if (auto* settings =
            content.view ? qobject_cast<SettingsView*>(content.view->settingsLayer()) : nullptr) {
        settings->model().selectTab(tab);
        return;
    }
    content.nextSettingsTab = tab;
    content.model->openSettings();
}

} // namespace penwick
