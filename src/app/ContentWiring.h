#pragma once

#include "app/StylesWiring.h"
#include "settings/SettingsTab.h"
#include "ui/account/AuthGate.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "ui/settings/SettingsViewModel.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AppServices;
class ContentView;
class ContentViewModel;
class LearnProgressStore;
class MainWindow;

// The signed-in content of the moment, for the commands that open its settings.
struct ContentHandles {
    QPointer<ContentViewModel> model;
    QPointer<ContentView> view;
    std::optional<SettingsTab> nextSettingsTab;
};

// What the shell lends the signed-in content, which the gate builds anew at each sign-in.
struct ContentShell {
    QPointer<MainWindow> window;
    QPointer<AuthGate> gate;
    // Learn's lessons' progress, kept in the user's preferences.
    LearnProgressStore* learnProgress = nullptr;
    TemplateEditorLayer::Services editing;
    // Builds the AI tools' layers over the content (ToolsShellWiring::layersMaker).
    std::function<void(QWidget* view)> makeToolLayers;
    SettingsWindowModel::Dependencies settingsWindow;
    StylesScreenFactory stylesScreen;
    // Filled with each content as it is built.
    std::shared_ptr<ContentHandles> handles;
    // Whether the main window's first frame is drawn: a library built from then on works out
    // its lists itself, so it shows its tiles at once.
    std::function<bool()> firstFrameDrawn;
};

// The gate's signed-in content: the library with the template editor over it, the styles
// screen, Learn, the settings window (opened where it was asked for) and the AI tools' layers.
AuthGate::ContentFactory makeContentFactory(AppServices& services, ContentShell shell);

// Opens the content's settings on `tab`, or moves the open settings there. Nothing while signed
// out: there is no settings window to open.
void openSettingsTab(ContentHandles& content, SettingsTab tab);

} // namespace penwick
