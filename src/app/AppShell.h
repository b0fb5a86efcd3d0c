#pragma once

#include "app/LaunchRequest.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "settings/SettingsTab.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace penwick {

class FileNotices;
class LinkQueue;

class AppServices;
class MainWindow;
class PenwickApp;
class AuthGate;
class HelperPanelPort;
class LearnProgressStore;
class ShellAdapters;
class DictationShellWiring;
class EditorShellWiring;
class RetrievalShellWiring;
class ShellNotices;
class ToolsShellWiring;
class TrayPresence;
struct ContentHandles;

// How long after the main window first shows the start-up's deferred work runs (the clean-up of
// an earlier run's leftovers, then the warm-up of what is built on first use): once its first
// frames are drawn.
inline constexpr Duration StartupWorkDelay = std::chrono::milliseconds(1000);
// How long after the main window closes the heap is trimmed: its teardown has run by then.
inline constexpr Duration HeapTrimDelay = std::chrono::milliseconds(2000);

// The application's desktop presence over its services: the main window with its menus, notices
// and root view, the tray item, the routing of arguments, commands and URLs, the log export and
// the quit. Owns the reactions (PenwickApp). Main thread only.
//
// Closing the main window never quits: snippets and the shortcut work on in the background, as
// the user is told the first time; a later start of Penwick shows the window again. The helper
// panel's commands are in the Penwick menu (and the tray's, where there is a tray) with the
// shortcut that works now, and a shortcut the desktop took is a notice with a way to another.
class AppShell final : public QObject {
    Q_OBJECT
public:
    static inline const QString kHelperDidShow =
        QStringLiteral("com.vantu.penwick.helperWickDidShow");
    static inline const QString kHelperDidDismiss =
        QStringLiteral("com.vantu.penwick.helperWickDidDismiss");

    static inline const QString kHotkeyNotice = QStringLiteral("hotkey.toggleHelperWick");
    static inline const QString kWaylandNotice = QStringLiteral("session.wayland");
    // Preferences that remember what was said once.
    static inline const QString kKeepRunningToldKey =
        QStringLiteral("shellKeepRunningOnCloseExplained");
    // The input method's state last told in a Wayland session ("active", "installed", ...).
    static inline const QString kInputMethodToldKey = QStringLiteral("shellInputMethodStateTold");
    // How long the start waits for the input method's engine to say hello before it tells.
    static constexpr Duration InputMethodHelloWait = std::chrono::seconds(2);

    // The tray row and tooltip that toggle the helper panel: "Open HelperWick (Alt+Space)",
    // "Close HelperWick (Alt+Space)" while it shows, without the shortcut when none works.
    static QString helperItemText(bool panelShows, const std::optional<QString>& shortcut);
    // The tray's tooltip: the row's text, and in a Wayland session (`desktopShortcut`, where
    // Penwick's shortcut reaches no Wayland window and the row names none) the desktop's
    // shortcut running `penwick --toggle-helper` that opens the panel there.
    static QString helperToolTip(bool panelShows, const std::optional<QString>& shortcut,
                                 bool desktopShortcut);
    // What closing the main window tells the first time: where Penwick goes on running and how
    // to quit it, from the tray (`inTray`) or from the main window's menu.
    static QString keepRunningText(bool inTray);

    // The main window with the notices above its content, and the tray's item where there is a
    // tray, before the shell takes them.
    struct Window {
        Window();
        ~Window();
        Window(Window&&) noexcept;
        Window& operator=(Window&&) noexcept;

        std::unique_ptr<ShellNotices> notices;
        std::unique_ptr<MainWindow> window;
        // Whether the tray was asked for; its item and menu are made empty when it was there.
        bool trayAsked = false;
        std::unique_ptr<QMenu> trayMenu;
        std::unique_ptr<QSystemTrayIcon> tray;
    };
    // Shows the main window (its menus over an empty content) on its own, so that it is on
    // screen while the services are being built; the shell fills it when it takes it over.
    // What the user types meanwhile waits for the shell.
    static Window showWindowAhead();

    explicit AppShell(AppServices& services, QObject* parent = nullptr);
    // Takes over `window`; what its showing and first frame start runs now if they happened.
    AppShell(AppServices& services, Window window, QObject* parent = nullptr);
    ~AppShell() override;

    void show();
    MainWindow* mainWindow() const { return m_window.get(); }
    PenwickApp& app() const { return *m_app; }
    // The root of the main window: the account screens, then the signed-in content.
    AuthGate* gate() const { return m_gate; }
    // Null where the desktop has no tray: the window's menus carry the same commands.
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_trayMenu.get(); }
    QAction* helperAction() const { return m_helperAction; }

    // The arguments of a start (this one's or a later one's): performs what they ask.
    void handleArguments(const QStringList& arguments);
    // Brings the window forward (unless only helper commands are asked), opens each
    // "penwick:" or web invitation URL and runs each command. A helper command waits for a
    // sign-in under way; without a signed-in account it shows the window instead.
    void perform(const LaunchRequest& request);
    ShellNotices& notices() const { return *m_notices; }
    // The helper panel's shortcut as it works now ("Alt+Space"); none when it is switched off
    // or the desktop took it.
    std::optional<QString> helperShortcut() const;
    // Shows the main window on Settings ▸ Shortcuts.
    void openShortcutSettings();

    // The tray row: toggles the helper panel once it exists.
    void statusItemClicked();

    // "Download Logs…": asks where to save the export of the last day's log and writes it.
    Task<void> exportLogs();
    // Asks the user where to save `proposedName`; empty when cancelled. A file dialog by default.
    using SaveLocationChooser = std::function<Task<QString>(QString proposedName)>;
    void setSaveLocationChooser(SaveLocationChooser chooser) { m_chooseSaveLocation = chooser; }

    // Ctrl+Q, the tray's Quit, SIGTERM: stops everything in order, then leaves the event loop.
    void requestQuit();
    // "Reset All Data": signs out, stops the services as a quit does, erases Penwick's files,
    // temporary files and keychain items on this computer, names what stayed, and starts the
    // program afresh at its first screen. The account at the service is left as it is.
    void requestResetAllData();
    bool isQuitting() const { return m_quitting; }

    void showAboutPanel();
    // "Check for Updates...": runs the check and shows what the update source answers (on Linux,
    // where updates come from) in a message box over the main window.
    void checkForUpdates();

Q_SIGNALS:
    void quitFinished();

private:
    // A team backend that could not be used, or account files kept only in memory, told once the
    // window shows.
    void tellAboutCloudProblems();
    // In a Wayland session, what works where: whether Penwick's input method is on and how to
    // switch it on, told again whenever that changes.
    void tellAboutWaylandOnce();
    // Asks the session bus whether Fcitx5 runs (its steps differ from IBus's), then tells.
    void tellAboutInputMethod();
    void tellAboutInputMethod(bool fcitx5Runs);
    // Posts what the start deferred past the first frame (StartupWorkDelay).
    void scheduleStartupWork();
    // Once the first frame is on screen (or StartupWorkDelay after the first showing, whichever
    // comes first) the current store's library lists are worked out on the scheduler's next turn
    // (or as a library screen is built, if that comes first), and every later store's on the
    // scheduler's next turn after it is built; then snippet expansion reads its keyword cache.
    void firstFramePainted();
    // After the first frame, the first frame drawn of a screen other than the gate's loading
    // one (or StartupWorkDelay after the first showing): snippet expansion reads its keyword
    // cache and the reactions get the first frame. Once.
    void settledScreenPainted();
    void computeLibraryLists();
    // What starts at sign-in and stops at sign-out and quit (helper panel, snippets, key
    // dictation, the indexers), handed to the reactions; the settings' switches over them.
    void wirePerUserServices();
    // The gate's screens shown once they show something, in the window's content.
    void connectGate();
    // What the window's showing, first frame, closing and visibility start.
    void connectWindow();
    // The helper panel's rows follow the panel, the shortcut bound and whether the desktop let
    // Penwick have it.
    void followHelperPanel();
    // Over the item made ahead with the window, if any; without a tray, once one starts.
    void createTrayItem(Window ahead);
    // The helper panel's rows follow whether it shows now.
    void askThePanel();
    void connectMenus();
    void runAction(LaunchRequest::Action action);
    void signedInChanged(bool signedIn);
    // The helper panel's rows and their texts follow the panel, the binding and its refusal.
    void refreshHelperItems();
    void showHotkeyRefusal();
    void windowClosed();
    Task<void> quit();
    Task<void> resetAllData();

    AppServices& m_services;
    std::unique_ptr<ShellAdapters> m_adapters;
    // Key dictation for the reactions and the settings switch.
    std::unique_ptr<DictationShellWiring> m_dictation;
    std::unique_ptr<RetrievalShellWiring> m_retrieval;
    std::unique_ptr<HelperPanelPort> m_helperPanel;
    std::unique_ptr<PenwickApp> m_app;
    std::unique_ptr<ShellNotices> m_notices;
    // The web editor's engine; before the window: its editors hand the page back as they go.
    std::unique_ptr<EditorShellWiring> m_editor;
    std::unique_ptr<MainWindow> m_window;
    // The signed-in content of the moment, for the commands that open its settings.
    std::shared_ptr<ContentHandles> m_content;
    // Helper commands waiting for the sign-in under way.
    QList<LaunchRequest::Action> m_pendingActions;
    bool m_helperShows = false;
    // Owned by the window, as its central widget.
    AuthGate* m_gate = nullptr;
    std::unique_ptr<LearnProgressStore> m_learnProgress;
    // The main window's AI tools: their companions, and the layers of the signed-in content.
    std::unique_ptr<ToolsShellWiring> m_tools;
    std::unique_ptr<QMenu> m_trayMenu;
    QSystemTrayIcon* m_tray = nullptr;
    // Listens for a tray while the desktop has none.
    std::unique_ptr<TrayPresence> m_trayPresence;
    QAction* m_helperAction = nullptr;
    ObserverHandle m_helperShown;
    ObserverHandle m_helperDismissed;
    SaveLocationChooser m_chooseSaveLocation;
    bool m_quitting = false;
    // The links asked for, opened a batch a turn.
    std::unique_ptr<LinkQueue> m_links;
    std::unique_ptr<FileNotices> m_fileNotices;
    bool m_firstFrameDrawn = false;
    QMetaObject::Connection m_settledFrame;
    bool m_settledWorkPosted = false;
};

} // namespace penwick
