#pragma once

#include "foundation/NotificationCenter.h"
#include "foundation/Task.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace penwick {

class AppServices;
class MainWindow;
class PenwickApp;
class AuthGate;
class HelperPanelPort;
class LearnProgressStore;
class ShellAdapters;
class DictationShellWiring;
class RetrievalShellWiring;
class RewriteToolCoordinator;
class ToolLayers;
class TranslateToolCoordinator;

// The application's desktop presence over its services: the main window with its menus and root
// view, the tray item, the routing of arguments and URLs, the log export and the quit. Owns the
// reactions (PenwickApp). Main thread only.
class AppShell final : public QObject {
    Q_OBJECT
public:
    static inline const QString kHelperDidShow =
        QStringLiteral("com.vantu.penwick.helperWickDidShow");
    static inline const QString kHelperDidDismiss =
        QStringLiteral("com.vantu.penwick.helperWickDidDismiss");

    // Texts of the tray row that toggles the helper panel.
    static QString openHelperText() { return QStringLiteral("Open HelperWick (⌥Space)"); }
    static QString closeHelperText() { return QStringLiteral("Close HelperWick (⌥Space)"); }

    explicit AppShell(AppServices& services, QObject* parent = nullptr);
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

    // The arguments of a start (this one's or a later one's): brings the window forward and
    // opens each "penwick:" or web invitation URL among them.
    void handleArguments(const QStringList& arguments);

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
    void createTrayItem();
    void connectMenus();
    Task<void> quit();
    Task<void> resetAllData();

    AppServices& m_services;
    std::unique_ptr<ShellAdapters> m_adapters;
    // Key dictation for the reactions and the settings switch.
    std::unique_ptr<DictationShellWiring> m_dictation;
    std::unique_ptr<RetrievalShellWiring> m_retrieval;
    std::unique_ptr<HelperPanelPort> m_helperPanel;
    std::unique_ptr<PenwickApp> m_app;
    std::unique_ptr<MainWindow> m_window;
    // Owned by the window, as its central widget.
    AuthGate* m_gate = nullptr;
    std::unique_ptr<LearnProgressStore> m_learnProgress;
    // The main window's AI tools: their companions, and the layers of the signed-in content.
    std::unique_ptr<TranslateToolCoordinator> m_translateCoordinator;
    std::unique_ptr<RewriteToolCoordinator> m_rewriteCoordinator;
    std::shared_ptr<QPointer<ToolLayers>> m_toolLayers;
    std::unique_ptr<QMenu> m_trayMenu;
    QSystemTrayIcon* m_tray = nullptr;
    QAction* m_helperAction = nullptr;
    ObserverHandle m_helperShown;
    ObserverHandle m_helperDismissed;
    SaveLocationChooser m_chooseSaveLocation;
    bool m_quitting = false;
};

} // namespace penwick
