#pragma once

#include "app/ShellPorts.h"

#include "foundation/Scheduler.h"
#include "helper/HelperWickCoordinator.h"

#include <QRect>

#include <functional>
#include <memory>

namespace penwick {

class AIService;
class AppServices;
class HelperWickViewModel;
class TranslationAssembly;
struct CrossApplicationPlatform;
struct ExpansionServices;

// The helper panel's view model for the current workspace, as each opening of the panel gets it:
// over the workspace's template store, with analytics, the AI service and save-as-template's
// keyword check. None while no workspace is open.
std::unique_ptr<HelperWickViewModel> makeHelperViewModel(AppServices& services);

// The helper panel in the running program: its coordinator over the session's windows, hotkeys,
// paste and capture services, the template store of the current workspace and the AI service,
// with the panel and backdrop windows. Handed to the reactions as their helper slot, which
// registers the hotkey at sign-in and stops it at sign-out and quit; the tray's click toggles it.
// `showMainWindow` brings the main window forward (the helper switched off, open in editor);
// `trayIconArea` says where the tray icon is, for the hint cards (empty: no tray);
// `accessibilityChanged` hears when keys can (or can no longer) reach other applications.
// Signed in, the panel is built ahead once the program is idle (HelperPanelWarmUpDelay).
// How long after sign-in (which follows the main window's first frame) or a change of workspace
// the panel and its view model are built ahead, unseen, so that its first opening is quick.
inline constexpr Duration HelperPanelWarmUpDelay = std::chrono::milliseconds(1500);

// Whether keys reach other applications: an X11 session whose server posts them (XTEST).
std::function<bool()> keysReachOtherApplications(const CrossApplicationPlatform& platform);

// The helper panel's window, focus-taking, over the session's windows.
HelperWickCoordinator::PanelFactory helperPanelFactory(Scheduler& scheduler,
                                                       FrontmostApplicationSource* windows);

// The helper panel's coordinator over the session's windows, hotkeys, paste and text capture.
// `makePanel` defaults to helperPanelFactory; the rest of the collaborators may stay empty.
struct HelperCoordinatorParts {
    Scheduler& scheduler;
    UserDefaults& defaults;
    NotificationCenter& notifications;
    CrossApplicationPlatform& platform;
    ExpansionServices& expansion;
    HelperWickCoordinator::PanelFactory makePanel = {};
    DimmingWindow* dimming = nullptr;
    std::function<void()> showMainWindow = {};
    std::function<std::optional<AttributedText>(const QByteArray&)> readRtf = {};
    std::function<void(SoundFeedbackTool)> playFeedback = {};
};
std::unique_ptr<HelperWickCoordinator> makeHelperCoordinator(HelperCoordinatorParts parts);

// The tools that ask the AI service (Fix Grammar, Translate), holding it weakly.
void wireHelperAITools(HelperWickCoordinator& coordinator, AIService& ai,
                       const TranslationAssembly& translation);

std::unique_ptr<HelperPanelPort> makeHelperPanel(AppServices& services,
                                                 std::function<void()> showMainWindow,
                                                 std::function<QRect()> trayIconArea,
                                                 std::function<void(bool)> accessibilityChanged);

} // namespace penwick
