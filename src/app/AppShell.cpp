#include "app/AppShell.h"
#include "app/FileNotices.h"
#include "app/LinkQueue.h"
#include "platform/log/SystemLog.h"

#include "accounts/AuthService.h"
#include "app/AppServices.h"
#include "app/AuthGateWiring.h"
#include "app/ContentWiring.h"
#include "app/DictationWiring.h"
#include "app/EditorWiring.h"
#include "app/HelperPanelWiring.h"
#include "app/InputMethodNotice.h"
#include "app/LibraryOpening.h"
#include "app/MainWindow.h"
#include "app/PenwickApp.h"
#include "app/RetrievalWiring.h"
#include "app/SettingsWiring.h"
#include "app/ShellAdapters.h"
#include "app/ShellNotices.h"
#include "app/StylesWiring.h"
#include "app/SystemLibrariesAhead.h"
#include "app/ToolsWiring.h"
#include "app/TrayPresence.h"
#include "foundation/ResidentMemory.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "logging/Log.h"
#include "logging/LogExporter.h"
#include "model/WorkspaceManager.h"
#include "platform/input/InputMethodBridge.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "settings/DataReset.h"
#include "settings/WhatsNewService.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "ui/account/AuthGate.h"
#include "ui/learn/LearnProgressStore.h"
#include "updater/UpdaterManager.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSystemTrayIcon>
#include <QUrl>

#include <unistd.h>
#include <utility>

#ifndef PENWICK_WEBSITE_URL
#define PENWICK_WEBSITE_URL "https://penwick.app"
#endif

namespace penwick {

namespace {

using Cat = Log::Category;

// The file dialog of the export, run modally inside the export's task.
Task<QString> chooseWithFileDialog(QPointer<QWidget> parent, QString proposedName) {
    QFileDialog dialog(parent, QStringLiteral("Download Logs"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Plain text (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setDirectory(LogExporter::defaultSaveFolder());
    dialog.selectFile(proposedName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(QStringLiteral("download_logs_dialog"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        co_return QString();
    }
    co_return dialog.selectedFiles().constFirst();
}

// The program's own icon, in its colours: a white mark on blue reads on light and dark panels
// alike, where a one-colour glyph vanishes into one of them.
QIcon trayItemIcon() {
    return QIcon(QStringLiteral(":/icons/penwick.svg"));
}

} // namespace

AppShell::Window::Window() = default;
AppShell::Window::~Window() = default;
AppShell::Window::Window(Window&&) noexcept = default;
AppShell::Window& AppShell::Window::operator=(Window&&) noexcept = default;

AppShell::Window AppShell::showWindowAhead() {
    Window shell;
    // The program's icon, which every window and dialog of it shows and the sign-in card heads
    // with.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/penwick.svg")));
    // The tray's item first: making it asks the desktop's tray host, which may itself be waiting
    // on this program to answer about its windows once one shows.
    shell.trayAsked = true;
    if (TrayPresence::present()) {
        shell.trayMenu = std::make_unique<QMenu>();
        shell.tray = std::make_unique<QSystemTrayIcon>(trayItemIcon());
        shell.tray->setContextMenu(shell.trayMenu.get());
    }
    shell.notices = std::make_unique<ShellNotices>();
    shell.window = std::make_unique<MainWindow>(shell.notices.get());
    shell.window->show();
    // Sends the window to the display now, not at the event loop's first turn. The user's input
    // stays queued for the shell; a later start's request meanwhile is kept for it by the single
    // instance and the bus, which hand it on once the shell listens.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return shell;
}

AppShell::AppShell(AppServices& services, QObject* parent) : AppShell(services, Window{}, parent) {}

AppShell::AppShell(AppServices& services, Window window, QObject* parent)
    : QObject(parent), m_services(services), m_adapters(std::make_unique<ShellAdapters>(services)),
      m_app(std::make_unique<PenwickApp>(PenwickApp::Dependencies{
          m_adapters->account(), m_adapters->telemetry(), m_adapters->workspace(),
          m_adapters->infrastructure(), services.environment.defaults,
          services.environment.mainThread, services.environment.clock,
          services.environment.underTestHarness})),
      m_notices(window.notices ? std::move(window.notices) : std::make_unique<ShellNotices>()),
      m_editor(std::make_unique<EditorShellWiring>(services)),
      m_window(window.window ? std::move(window.window)
                             : std::make_unique<MainWindow>(m_notices.get())),
      m_content(std::make_shared<ContentHandles>()) {
    wirePerUserServices();
    if (services.workspace.manager->storeIsTemporary())
        showLibraryNotKeptBanner(*m_window, WorkspaceManager::storeWarningMessage());
    m_gate = makeAuthGate(services);
    m_learnProgress = std::make_unique<LearnProgressStore>(services.environment.defaults);
    m_tools = std::make_unique<ToolsShellWiring>(services);
    m_gate->setContentFactory(makeContentFactory(
        services, {.window = m_window.get(),
                   .gate = m_gate,
                   .learnProgress = m_learnProgress.get(),
                   .editing = m_editor->layerServices(),
                   .makeToolLayers = m_tools->layersMaker(m_window.get(), m_gate),
                   .settingsWindow = settingsWindowDependencies(
                       services, m_helperPanel ? m_helperPanel->permissions() : nullptr,
                       [this] { requestResetAllData(); }),
                   .stylesScreen = makeStylesScreen(services),
                   .handles = m_content,
                   .firstFrameDrawn = [self = QPointer<AppShell>(this)] {
                       return self && self->m_firstFrameDrawn;
                   }}));
    m_tools->connectMenu(*m_window, *m_gate, this);
    forwardInvitations(*m_app, *m_gate, services.environment.mainThread, this);
    connectGate();
    connectWindow();
    connect(m_app.get(), &PenwickApp::signedInChanged, this, &AppShell::signedInChanged);
    connectMenus();
    createTrayItem(std::move(window));
    m_chooseSaveLocation = [this](QString proposedName) {
        return chooseWithFileDialog(m_window.get(), std::move(proposedName));
    };
    followHelperPanel();
    tellAboutWaylandOnce();
    // A window put on screen ahead of the shell (showWindowAhead).
    m_window->replayAppearance();
}

void AppShell::wirePerUserServices() {
    m_dictation = std::make_unique<DictationShellWiring>(m_services.dictation,
                                                         m_app->keyDictationControlForSettings());
    // The helper panel: its hotkey is registered at sign-in, the tray's click toggles it.
    m_helperPanel = makeHelperPanel(
        m_services, [this] { show(); }, [this] { return m_tray ? m_tray->geometry() : QRect(); },
        [this](bool granted) {
            if (!m_services.environment.underTestHarness)
                m_app->startServicesAfterAccessibilityGrant(granted);
        });
    // The embedding indexers follow the signed-in user's current workspace.
    m_retrieval = std::make_unique<RetrievalShellWiring>(*m_services.ai.retrieval,
                                                         *m_services.workspace.manager);
    m_app->setPerUserServices(
        {m_helperPanel.get(),
         m_services.platform.expansion.snippetService ? &m_adapters->snippets() : nullptr,
         &m_dictation->perUserService(), &m_retrieval->templateIndexer(),
         &m_retrieval->styleIndexer()});
    connectSettingsSwitches(m_services, *m_app, *m_dictation);
}

void AppShell::connectGate() {
    m_window->setContent(m_gate);
    showGateWhenItShowsSomething(*m_gate);
    const auto showGate = [gate = m_gate] { showGateWhenItShowsSomething(*gate); };
    connect(&m_gate->model(), &AuthGateViewModel::screenChanged, this, showGate);
    connect(&m_gate->model(), &AuthGateViewModel::loadingFaceShownChanged, this, showGate);
}

void AppShell::connectWindow() {
    connect(m_window.get(), &MainWindow::firstShown, m_app.get(),
            &PenwickApp::handleFirstAppearance);
    connect(m_window.get(), &MainWindow::firstShown, this, &AppShell::tellAboutCloudProblems,
            Qt::QueuedConnection);
    m_fileNotices = std::make_unique<FileNotices>(*m_notices, m_services.environment.defaults,
                                                  SystemLog::shared().archive());
    connect(m_window.get(), &MainWindow::firstShown, m_fileNotices.get(),
            &FileNotices::tellWhatStands, Qt::QueuedConnection);
    connect(m_window.get(), &MainWindow::firstShown, this, &AppShell::scheduleStartupWork);
    connect(m_window.get(), &MainWindow::firstFramePainted, this, &AppShell::firstFramePainted);
    connect(qApp, &QGuiApplication::applicationStateChanged, m_app.get(),
            [app = m_app.get()](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    app->applicationBecameActive();
                }
            });
    connect(m_window.get(), &MainWindow::closed, this, &AppShell::windowClosed);
    m_editor->followWindow(*m_window);
}

void AppShell::followHelperPanel() {
    const QPointer<AppShell> self(this);
    m_helperShown = m_services.notifications.observe(kHelperDidShow, [self](const QVariant&) {
        if (self) {
            self->m_helperShows = true;
            self->refreshHelperItems();
        }
    });
    m_helperDismissed =
        m_services.notifications.observe(kHelperDidDismiss, [self](const QVariant&) {
            if (self) {
                self->m_helperShows = false;
                self->refreshHelperItems();
            }
        });
    ExpansionServices& expansion = m_services.platform.expansion;
    if (PWHotkeyManager* hotkeys = expansion.hotkeyManager.get()) {
        connect(hotkeys, &PWHotkeyManager::refusalsChanged, this, &AppShell::showHotkeyRefusal);
        hotkeys->onDidReregister = [self] {
            if (self)
                self->refreshHelperItems();
        };
    }
    if (PWHotkeyStore* store = expansion.hotkeyStore.get())
        connect(store, &PWHotkeyStore::overridesChanged, this, &AppShell::refreshHelperItems);
    // The panel also goes by itself (Escape, a click elsewhere) without a word: the rows ask it
    // whenever a menu opens.
    connect(m_window->applicationMenu(), &QMenu::aboutToShow, this, &AppShell::askThePanel);
    refreshHelperItems();
}

AppShell::~AppShell() = default;

void AppShell::tellAboutCloudProblems() {
    const CloudBackends& cloud = m_services.backends.cloud;
    QString text;
    if (cloud.problem) {
        text = *cloud.problem + QLatin1Char(' ') +
               tr("Until the team settings are mended, Penwick keeps your account on this "
                  "computer.");
    } else if (cloud.keptInMemory) {
        text = tr("Penwick could not open its account files, so nothing you do in this session "
                  "will be kept.") +
               QLatin1Char(' ') +
               (cloud.keptInMemoryCause.isEmpty()
                    ? tr("Check that your data folder can be written to, then restart Penwick.")
                    : cloud.keptInMemoryCause);
    }
    if (!text.isEmpty() && !m_services.environment.underTestHarness) {
        QMessageBox::warning(m_window.get(), tr("Penwick"), text);
    }
}

void AppShell::scheduleStartupWork() {
    const QPointer<AppShell> self(this);
    Scheduler& mainThread = m_services.environment.mainThread;
    // Two turns of the loop, so that neither holds up what the user does in between.
    mainThread.postAfter(StartupWorkDelay, [self] {
        if (self)
            self->m_services.removeLeftovers();
    });
    mainThread.postAfter(StartupWorkDelay, [self] {
        if (self)
            self->m_services.warmUp();
    });
    // A window that is never drawn (a display that never exposes it, a screen that never
    // settles or is never drawn again) still gets its library and what waits for it.
    mainThread.postAfter(StartupWorkDelay, [self] {
        if (self) {
            self->firstFramePainted();
            self->settledScreenPainted();
        }
    });
}

void AppShell::firstFramePainted() {
    if (std::exchange(m_firstFrameDrawn, true))
        return;
    // The frame is on screen: the lists are worked out on the scheduler's next turn, after the
    // start's sign-in has handed its session check to its worker, whose wait they fill. A
    // library screen built from here on (the sign-in settling) works them out itself if they
    // are not yet, so it shows its tiles at once, never a loading state first.
    computeLibraryLists();
    connect(m_services.workspace.manager.get(), &WorkspaceManager::currentStoreChanged, this,
            &AppShell::computeLibraryLists);
    // What the first frame leaves for later waits for the screen the account state settles on
    // (the library, or the sign-in screen) to be drawn: run before that drawing, it would hold
    // the screen up.
    m_settledFrame = connect(m_window.get(), &MainWindow::framePainted, this, [this] {
        if (m_gate->model().screen() != AuthGateViewModel::Screen::loading)
            settledScreenPainted();
    });
}

void AppShell::settledScreenPainted() {
    if (!m_firstFrameDrawn || std::exchange(m_settledWorkPosted, true))
        return;
    disconnect(m_settledFrame);
    // Before this, its opening would hold up the threads the start makes.
    openCryptographyAhead();
    // A snippet typed as soon as the library is on screen expands.
    const QPointer<AppShell> self(this);
    m_services.environment.mainThread.post([self] {
        if (self)
            self->m_adapters->snippets().firstFrameDrawn();
    });
    m_services.environment.mainThread.post([self] {
        if (self)
            self->m_app->handleFirstFrame();
    });
}

void AppShell::computeLibraryLists() {
    const QPointer<AppShell> self(this);
    m_services.environment.mainThread.post([self] {
        if (!self)
            return;
        if (const auto store = TemplatesAssembly::currentStore(*self->m_services.workspace.manager))
            store->computeLists();
    });
}

void AppShell::show() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AppShell::connectMenus() {
    connect(m_window->aboutAction(), &QAction::triggered, this, &AppShell::showAboutPanel);
    connect(m_window->checkForUpdatesAction(), &QAction::triggered, this,
            &AppShell::checkForUpdates);
    WhatsNewService& whatsNew = *m_services.analytics.settings.whatsNew;
    m_window->whatsNewAction()->setEnabled(!whatsNew.entries().empty());
    connect(m_window->whatsNewAction(), &QAction::triggered, this,
            [&whatsNew] { whatsNew.showFromMenu(); });
    connect(m_window->downloadLogsAction(), &QAction::triggered, this, [this] {
        const QPointer<AppShell> self(this);
        spawn([self]() -> Task<void> {
            if (self) {
                co_await self->exportLogs();
            }
        });
    });
    connect(m_window->quitAction(), &QAction::triggered, this, &AppShell::requestQuit);
    connect(m_window->helperAction(), &QAction::triggered, this,
            [this] { runAction(LaunchRequest::Action::toggleHelper); });
}

void AppShell::createTrayItem(Window ahead) {
    if (ahead.trayAsked ? !ahead.tray : !TrayPresence::present()) {
        Log::info(Cat::app,
                  QStringLiteral("No system tray yet — the Penwick menu of the main window carries "
                                 "the commands, and the tray item shows once a tray starts"));
        m_trayPresence = std::make_unique<TrayPresence>();
        connect(m_trayPresence.get(), &TrayPresence::appeared, this, [this](const QString& kind) {
            if (m_quitting || m_tray)
                return;
            Log::info(Cat::app, QStringLiteral("A system tray started"),
                      {{QStringLiteral("kind"), kind}});
            createTrayItem(Window{});
            refreshHelperItems();
        });
        m_trayPresence->watch();
        return;
    }
    m_trayMenu = ahead.trayMenu ? std::move(ahead.trayMenu) : std::make_unique<QMenu>();
    m_helperAction = m_trayMenu->addAction(helperItemText(false, std::nullopt), this,
                                           &AppShell::statusItemClicked);
    m_helperAction->setObjectName(QStringLiteral("tray_helperWick"));
    m_helperAction->setEnabled(m_app->isSignedIn());
    m_trayMenu->addAction(QStringLiteral("Open Penwick"), this, [this] { show(); });
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(QStringLiteral("Quit Penwick"), this, &AppShell::requestQuit);
    // The panel also goes by itself (Escape, a click elsewhere) without a word: the rows ask it
    // whenever the menu opens.
    connect(m_trayMenu.get(), &QMenu::aboutToShow, this, &AppShell::askThePanel);
    if (ahead.tray) {
        m_tray = ahead.tray.release();
        m_tray->setParent(this);
    } else {
        m_tray = new QSystemTrayIcon(trayItemIcon(), this);
        m_tray->setContextMenu(m_trayMenu.get());
    }
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](auto reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            statusItemClicked();
        }
    });
    m_tray->show();
    Log::info(Cat::app, QStringLiteral("Tray item created"));
}

void AppShell::askThePanel() {
    if (HelperPanelPort* helper = m_app->perUserServices().helper) {
        m_helperShows = helper->isShowing();
    }
    refreshHelperItems();
}

QString AppShell::helperItemText(bool panelShows, const std::optional<QString>& shortcut) {
    const QString text =
        panelShows ? QStringLiteral("Close HelperWick") : QStringLiteral("Open HelperWick");
    return shortcut ? QStringLiteral("%1 (%2)").arg(text, *shortcut) : text;
}

QString AppShell::helperToolTip(bool panelShows, const std::optional<QString>& shortcut,
                                bool desktopShortcut) {
    if (!desktopShortcut)
        return helperItemText(panelShows, shortcut);
    return helperItemText(panelShows, std::nullopt) +
           QStringLiteral(": your desktop's shortcut for “penwick --toggle-helper” does it from "
                          "any program");
}

QString AppShell::keepRunningText(bool inTray) {
    return inTray ? QStringLiteral("Penwick keeps running in the tray: your snippets still "
                                   "expand. Quit from its tray icon's menu")
                  : QStringLiteral("Penwick keeps running: your snippets still expand. To quit, "
                                   "start Penwick again and choose Penwick ▸ Quit");
}

std::optional<QString> AppShell::helperShortcut() const {
    const ExpansionServices& expansion = m_services.platform.expansion;
    if (!expansion.hotkeyStore)
        return std::nullopt;
    const PWHotkeyBinding binding = expansion.hotkeyStore->combo(PWHotkeyAction::toggleHelperWick);
    if (binding.kind == PWHotkeyBinding::Kind::disabled)
        return std::nullopt;
    if (expansion.hotkeyManager &&
        expansion.hotkeyManager->refusal(PWHotkeyAction::toggleHelperWick))
        return std::nullopt;
    return (binding.kind == PWHotkeyBinding::Kind::custom ? binding.combo
                                                          : PWKeyCombo::defaultCombo())
        .linuxText();
}

void AppShell::refreshHelperItems() {
    const std::optional<QString> shortcut = helperShortcut();
    QAction* item = m_window->helperAction();
    item->setText(m_helperShows ? QStringLiteral("Close HelperWick")
                                : QStringLiteral("Open HelperWick"));
    if (const PWHotkeyStore* store = m_services.platform.expansion.hotkeyStore.get()) {
        // The menu shows the combination beside the item; the global grab receives it.
        PWHotkeyStore::applyMenuKeyEquivalent(
            m_window->menuBar()->actions(), *store, [](QAction* action) {
                return action->menu() ? action->menu()->actions() : QList<QAction*>();
            });
    }
    if (!shortcut)
        item->setShortcut(QKeySequence());
    if (m_tray && m_helperAction) {
        // Told by the session, not by how Qt draws: under XWayland too only the desktop sees
        // the keys typed in Wayland windows.
        const bool desktopShortcut =
            m_services.backends.crossApplication.session.isWaylandSession();
        m_helperAction->setText(
            helperItemText(m_helperShows, desktopShortcut ? std::nullopt : shortcut));
        m_tray->setToolTip(helperToolTip(m_helperShows, shortcut, desktopShortcut));
    }
}

void AppShell::showHotkeyRefusal() {
    refreshHelperItems();
    const PWHotkeyManager* hotkeys = m_services.platform.expansion.hotkeyManager.get();
    const auto refused =
        hotkeys ? hotkeys->refusal(PWHotkeyAction::toggleHelperWick) : std::nullopt;
    if (!refused) {
        m_notices->withdraw(kHotkeyNotice);
        return;
    }
    const QPointer<AppShell> self(this);
    m_notices->post({kHotkeyNotice, refused->notice(), QStringLiteral("Choose Shortcut…"), [self] {
                         if (self)
                             self->openShortcutSettings();
                     }});
}

void AppShell::openShortcutSettings() {
    show();
    openSettingsTab(*m_content, SettingsTab::shortcuts);
}

void AppShell::windowClosed() {
    // Qt closes every window as the program quits: then nothing keeps running, and the notice
    // belongs to a window the user closed.
    if (m_quitting)
        return;
    Log::info(Cat::app, QStringLiteral("Main window closed — Penwick keeps running"));
    // What the window's screens and the last sweeps freed sits in the heap's free lists, spread
    // over pages malloc keeps, and the code the window ran stays resident; the background runs
    // all day, so hand those pages back (code comes back from the file cache when next run).
    m_services.environment.mainThread.postAfter(HeapTrimDelay,
                                                [] { ResidentMemory::releaseIdlePages(); });
    UserDefaults& defaults = m_services.environment.defaults;
    if (defaults.boolValue(kKeepRunningToldKey).value_or(false)) {
        return;
    }
    defaults.setValue(kKeepRunningToldKey, true);
    // Said once, by itself: the window it belongs to has just gone.
    const bool inTray = m_tray && m_tray->isVisible();
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Penwick Keeps Running"),
                                keepRunningText(inTray), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("keep_running_notice"));
    box->setInformativeText(inTray ? QStringLiteral("Its tray icon opens HelperWick, and its menu "
                                                    "shows this window again.")
                                   : QStringLiteral("Start Penwick again to show its window."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void AppShell::tellAboutWaylandOnce() {
    const CrossApplicationPlatform& platform = m_services.backends.crossApplication;
    if (!platform.session.isWaylandSession()) {
        return;
    }
    // The engine says hello a moment after Penwick takes its name on the bus; one switched on
    // later is told then.
    m_services.environment.mainThread.postAfter(InputMethodHelloWait,
                                                [self = QPointer<AppShell>(this)] {
                                                    if (self) {
                                                        self->tellAboutInputMethod();
                                                    }
                                                });
    if (InputMethodBridge* bridge = platform.inputMethod.get()) {
        connect(bridge, &InputMethodBridge::engineChanged, this, [this](bool present) {
            if (present) {
                tellAboutInputMethod();
            }
        });
    }
}

void AppShell::tellAboutInputMethod() {
    const InputMethodBridge* bridge = m_services.backends.crossApplication.inputMethod.get();
    QDBusConnection bus = bridge ? bridge->connection() : QDBusConnection(QString());
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) {
        tellAboutInputMethod(false);
        return;
    }
    auto* ask = new QDBusPendingCallWatcher(
        names->asyncCall(QStringLiteral("NameHasOwner"), InputMethodNotice::Fcitx5BusName), this);
    connect(ask, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<bool> owned = *call;
        tellAboutInputMethod(owned.isValid() && owned.value());
    });
}

void AppShell::tellAboutInputMethod(bool fcitx5Runs) {
    const CrossApplicationPlatform& platform = m_services.backends.crossApplication;
    const auto environment = [](const char* name) { return qEnvironmentVariable(name); };
    using State = InputMethodNotice::State;
    const InputMethodBridge* bridge = platform.inputMethod.get();
    const State state = bridge && bridge->hasEngine()                             ? State::active
                        : InputMethodNotice::isInstalled(environment, fcitx5Runs) ? State::installed
                                                                                  : State::missing;
    UserDefaults& defaults = m_services.environment.defaults;
    const QString told = InputMethodNotice::name(state);
    if (defaults.stringValue(kInputMethodToldKey) == told) {
        return;
    }
    defaults.setValue(kInputMethodToldKey, told);
    const QString notice = InputMethodNotice::text(
        platform.session, state, InputMethodNotice::desktopOf(environment, fcitx5Runs),
        bridge ? bridge->engineLayout() : QString());
    Log::info(Cat::app, QStringLiteral("Wayland session — telling what works where"),
              {{QStringLiteral("session"), platform.session.name()},
               {QStringLiteral("inputMethod"), told}});
    m_notices->post({kWaylandNotice, notice, QString(), {}});
}

void AppShell::statusItemClicked() {
    Log::debug(Cat::app, QStringLiteral("Tray item clicked"));
    if (HelperPanelPort* helper = m_app->perUserServices().helper) {
        helper->statusItemTapped();
    }
}

void AppShell::handleArguments(const QStringList& arguments) {
    perform(LaunchRequest::parse(arguments));
}

void AppShell::perform(const LaunchRequest& request) {
    if (m_quitting) {
        return;
    }
    QStringList actions;
    for (const LaunchRequest::Action action : request.actions) {
        actions.append(LaunchRequest::actionName(action));
    }
    Log::info(Cat::app, QStringLiteral("Start request"),
              {{QStringLiteral("actions"), actions.join(QLatin1Char(','))},
               {QStringLiteral("links"), QString::number(request.urls.size())}});
    // A helper command runs over the application in front, which the window must not cover.
    if (!request.onlyHelperActions()) {
        show();
    }
    if (!request.urls.isEmpty()) {
        if (!m_links) {
            m_links = std::make_unique<LinkQueue>(
                m_services.environment.mainThread,
                [app = QPointer<PenwickApp>(m_app.get())](const QUrl& url) {
                    if (app)
                        app->handleOpenURL(url);
                });
        }
        m_links->add(request.urls);
    }
    for (const LaunchRequest::Action action : request.actions) {
        runAction(action);
    }
}

void AppShell::runAction(LaunchRequest::Action action) {
    const Log::Metadata named{{QStringLiteral("action"), LaunchRequest::actionName(action)}};
    if (action == LaunchRequest::Action::showWindow) {
        show();
        return;
    }
    HelperPanelPort* helper = m_app->perUserServices().helper;
    if (!helper || !m_app->isSignedIn()) {
        if (helper && m_services.auth.accounts.auth->authState() == AuthState::loading) {
            Log::info(Cat::hotkey, QStringLiteral("HelperWick command waits for the sign-in"),
                      named);
            m_pendingActions.append(action);
            return;
        }
        Log::info(Cat::hotkey,
                  QStringLiteral("HelperWick needs a signed-in account — showing the window"),
                  named);
        show();
        return;
    }
    Log::info(Cat::hotkey, QStringLiteral("HelperWick command"), named);
    switch (action) {
    case LaunchRequest::Action::toggleHelper:
        helper->toggle();
        break;
    case LaunchRequest::Action::openHelper:
        helper->open();
        break;
    case LaunchRequest::Action::closeHelper:
        helper->close();
        break;
    case LaunchRequest::Action::showWindow:
        break;
    }
}

void AppShell::signedInChanged(bool signedIn) {
    m_window->helperAction()->setEnabled(signedIn);
    if (m_helperAction) {
        m_helperAction->setEnabled(signedIn);
    }
    const QList<LaunchRequest::Action> pending = std::exchange(m_pendingActions, {});
    if (pending.isEmpty()) {
        return;
    }
    if (!signedIn) {
        Log::info(Cat::hotkey,
                  QStringLiteral("HelperWick needs a signed-in account — showing the window"));
        show();
        return;
    }
    // After the sign-in's own work on the main thread (the workspace's restore).
    const QPointer<AppShell> self(this);
    m_services.environment.mainThread.post([self, pending] {
        if (self) {
            for (const LaunchRequest::Action action : pending) {
                self->runAction(action);
            }
        }
    });
}

Task<void> AppShell::exportLogs() {
    const QPointer<AppShell> self(this);
    const QString text = Log::exportRecentLogs(m_services.environment.clock);
    const QString path = co_await m_chooseSaveLocation(QStringLiteral("Penwick-Logs.txt"));
    if (!self || path.isEmpty()) {
        co_return; // A cancelled panel is no failure and leaves no trace.
    }
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        Log::error(Cat::app, QStringLiteral("Failed to export logs"),
                   LogError(QStringLiteral("com.vantu.penwick.app"), 1, reason),
                   {{QStringLiteral("error"), reason}});
        co_return;
    }
    Log::info(Cat::app, QStringLiteral("Logs exported successfully"),
              {{QStringLiteral("path"), QFileInfo(path).fileName()}});
}

void AppShell::showAboutPanel() {
    Log::debug(Cat::ui, QStringLiteral("About panel shown"));
    const QString site = QStringLiteral(PENWICK_WEBSITE_URL);
    const auto link = [](const QString& title, const QString& address) {
        const QUrl url(address, QUrl::StrictMode);
        return url.isValid() ? QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), title)
                             : title;
    };
    const QString separator = QStringLiteral("&nbsp;&nbsp;&nbsp;·&nbsp;&nbsp;&nbsp;");
    const QString credits =
        QStringLiteral("<p align=\"center\" style=\"font-size:11pt\">%1%2%3%2%4</p>")
            .arg(link(QStringLiteral("Website"), site), separator,
                 link(QStringLiteral("Privacy Policy"), site + QStringLiteral("/privacy.html")),
                 link(QStringLiteral("Terms of Service"), site + QStringLiteral("/terms.html")));
    QMessageBox::about(
        m_window.get(), QStringLiteral("About Penwick"),
        QStringLiteral("<h3>Penwick %1</h3>%2").arg(QApplication::applicationVersion(), credits));
}

void AppShell::checkForUpdates() {
    UpdaterManager& updater = *m_services.platform.updater;
    // The source answers a check with a sentence for the user while it runs; the settings' About
    // tab shows it in place, the menu in a message box. Without the box the menu's check would
    // end in silence.
    QString notice;
    const QMetaObject::Connection answer =
        connect(&updater, &UpdaterManager::userNotice, this,
                [&notice](const QString& message) { notice = message; });
    updater.checkForUpdates();
    disconnect(answer);
    if (notice.isEmpty()) {
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"),
                                notice, QMessageBox::Ok, m_window.get());
    box->setObjectName(QStringLiteral("update_notice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

namespace {

// Starts `stop` (the quit or the reset) on `shell` once: the first request sets `stopping`, and
// any later one of either kind is dropped, so the services are stopped once.
void stopOnce(AppShell* shell, bool& stopping, Task<void> (AppShell::*stop)()) {
    if (stopping) {
        return;
    }
    stopping = true;
    const QPointer<AppShell> self(shell);
    spawn([self, stop]() -> Task<void> {
        if (self) {
            co_await (self.data()->*stop)();
        }
    });
}

} // namespace

void AppShell::requestQuit() {
    stopOnce(this, m_quitting, &AppShell::quit);
}

Task<void> AppShell::quit() {
    const QPointer<AppShell> self(this);
    if (m_links)
        m_links->clear();
    // The tray item goes first, so nothing can be started from it while services stop.
    m_helperShown.reset();
    m_helperDismissed.reset();
    m_trayPresence.reset();
    if (m_tray) {
        m_tray->hide();
        m_tray->deleteLater();
        m_tray = nullptr;
        m_helperAction = nullptr;
        Log::info(Cat::app, QStringLiteral("Removed the tray item"));
    }
    co_await m_app->terminate();
    if (!self) {
        co_return;
    }
    Q_EMIT quitFinished();
    QCoreApplication::quit();
}

namespace {

// Replaces this process with a fresh start of the same program and its own options. The exit-time
// saves of this run never happen after the erase, and the single-instance socket closes with the
// old image, so the new start does not hand itself to a dying instance. Returns only when the
// start failed.
void restartProcess() {
    // Not the links and commands of this start: an invitation link it was opened with would
    // otherwise wait for whoever signs in after the reset.
    const QStringList given = QCoreApplication::arguments();
    const QStringList arguments =
        QStringList{given.value(0)} + LaunchRequest::withoutRequests(given.mid(1));
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<QByteArray> storage;
    storage.reserve(size_t(arguments.size()));
    for (const QString& argument : arguments) {
        storage.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(program.constData(), argv.data());
    Log::error(Cat::app, QStringLiteral("Penwick could not start again after the reset"));
}

} // namespace

void AppShell::requestResetAllData() {
    stopOnce(this, m_quitting, &AppShell::resetAllData);
}

Task<void> AppShell::resetAllData() {
    const QPointer<AppShell> self(this);
    Log::info(Cat::app, QStringLiteral("Resetting all data on this computer"));
    try {
        m_services.auth.accounts.auth->signOut();
    } catch (const std::exception&) {
        // The session's files go below in any case.
        Log::warning(Cat::app, QStringLiteral("Sign-out before the reset failed"));
    }
    m_helperShown.reset();
    m_helperDismissed.reset();
    m_trayPresence.reset();
    if (m_tray) {
        m_tray->hide();
        m_tray->deleteLater();
        m_tray = nullptr;
        m_helperAction = nullptr;
    }
    co_await m_app->terminate();
    if (!self) {
        co_return;
    }
    // The preferences' pending write lands before their folder goes, not after.
    m_services.environment.defaults.flush();
    InMemoryKeychain noKeychain;
    Keychain& keychain = m_services.backends.keychain ? *m_services.backends.keychain : noKeychain;
    const QStringList kept = co_await eraseLocalData(DataResetTargets::standard(), keychain);
    if (!self) {
        co_return;
    }
    Log::info(Cat::app, QStringLiteral("Local data erased"),
              {{QStringLiteral("kept"), QString::number(kept.size())}});
    if (!kept.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Some Data Was Kept"),
                        QStringLiteral("Penwick erased its data on this computer except:\n\n") +
                            kept.join(QLatin1Char('\n')),
                        QMessageBox::Ok, m_window.get());
        box.setObjectName(QStringLiteral("reset_kept_report"));
        box.exec();
        if (!self) {
            co_return;
        }
    }
    Q_EMIT quitFinished();
    if (!m_services.environment.underTestHarness) {
        restartProcess();
    }
    QCoreApplication::quit();
}

} // namespace penwick
