#include "app/AppShell.h"
#include "app/FileNotices.h"
#include "app/LinkQueue.h"
#include "platform/log/SystemLog.h"

#include "accounts/AuthService.h"
#include "accounts/SyncService.h"
#include "ai/AIService.h"
#include "app/AppServices.h"
#include "app/DictationWiring.h"
#include "app/HelperPanelWiring.h"
#include "app/InputMethodNotice.h"
#include "app/LibraryOpening.h"
#include "app/MainWindow.h"
#include "app/PenwickApp.h"
#include "app/RetrievalWiring.h"
#include "app/ShellAdapters.h"
#include "app/ShellNotices.h"
#include "app/SystemLibrariesAhead.h"
#include "app/TrayPresence.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/PWHotkeyManager.h"
#include "expansion/PWHotkeyStore.h"
#include "fetch/WebsiteFaviconService.h"
#include "foundation/ResidentMemory.h"
#include "helper/ResultCopyCoordinator.h"
#include "logging/Log.h"
#include "logging/LogExporter.h"
#include "model/WorkspaceManager.h"
#include "organizations/InviteService.h"
#include "organizations/KeyRecoveryService.h"
#include "organizations/OrganizationService.h"
#include "platform/accessibility/AccessibilityReader.h"
#include "platform/accessibility/BrowserTabReader.h"
#include "platform/input/InputMethodBridge.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "settings/DataReset.h"
#include "settings/SettingsManager.h"
#include "settings/WhatsNewService.h"
#include "styles/StyleCollectorServices.h"
#include "templates/ImportDropZoneState.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "translation/TranslationService.h"
#include "ui/account/AccountWidgets.h"
#include "ui/account/AuthGate.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "ui/learn/LearnOverlayView.h"
#include "ui/learn/LearnProgressStore.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/ContentViewModel.h"
#include "ui/styles/PWStyleSampleCollectorPanel.h"
#include "ui/styles/StylesDestination.h"
#include "ui/templates/TemplatesDestination.h"
#include "ui/templates/TemplatesScreen.h"
#include "ui/tools/ToolLayers.h"
#include "updater/UpdaterManager.h"
#include "voice/dictation/DictationAssembly.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebEngineLoader.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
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

// How long the web editor's engine outlives the main window: a few minutes, unless the power-user
// setting PENWICK_WEB_ENGINE_RELEASE_SECONDS says otherwise.
Duration webEngineReleaseDelay(const QProcessEnvironment& environment) {
    bool ok = false;
    const double value =
        environment.value(QStringLiteral("PENWICK_WEB_ENGINE_RELEASE_SECONDS")).toDouble(&ok);
    return ok && value >= 0 ? seconds(value) : WebEditorLifecycle::DefaultReleaseDelay;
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
      m_webEditor(std::make_unique<WebEditorLifecycle>(
          [this] {
              noteEngineFiles();
              return WebEditorAssembly::makeHost(m_services.environment.mainThread,
                                                 WebEngineLoader::module());
          },
          services.environment.mainThread, WebEditorLifecycle::DefaultPrewarmDelay,
          webEngineReleaseDelay(services.environment.processEnvironment),
          [this](std::function<void()> done) {
              noteEngineFiles();
              WebEngineLoader::load(m_services.environment.mainThread, std::move(done));
          })),
      m_window(window.window ? std::move(window.window)
                             : std::make_unique<MainWindow>(m_notices.get())) {
    m_dictation = std::make_unique<DictationShellWiring>(services.dictation,
                                                         m_app->keyDictationControlForSettings());
    // The helper panel: its hotkey is registered at sign-in, the tray's click toggles it.
    m_helperPanel = makeHelperPanel(
        services, [this] { show(); }, [this] { return m_tray ? m_tray->geometry() : QRect(); },
        [this](bool granted) {
            if (!m_services.environment.underTestHarness)
                m_app->startServicesAfterAccessibilityGrant(granted);
        });
    // The embedding indexers follow the signed-in user's current workspace.
    m_retrieval =
        std::make_unique<RetrievalShellWiring>(*services.ai.retrieval, *services.workspace.manager);
    m_app->setPerUserServices(
        {m_helperPanel.get(),
         services.platform.expansion.snippetService ? &m_adapters->snippets() : nullptr,
         &m_dictation->perUserService(), &m_retrieval->templateIndexer(),
         &m_retrieval->styleIndexer()});
    // The settings switches start snippet expansion and key dictation only while signed in.
    services.analytics.settings.settings->setSnippetService(m_app->snippetControlForSettings());
    services.analytics.settings.settings->setKeyDictationService(m_dictation->settingsControl());

    WorkspaceManager& workspaces = *services.workspace.manager;
    if (workspaces.storeIsTemporary())
        showLibraryNotKeptBanner(*m_window, WorkspaceManager::storeWarningMessage());
    WhatsNewService* whatsNew = services.analytics.settings.whatsNew.get();
    NotificationCenter& notifications = services.notifications;
    TemplatesDestination::Services library{&workspaces, &services.environment.mainThread,
                                           &services.environment.defaults, &notifications,
                                           services.platform.expansion.pasteService.get()};
    // The window's root: the account screens until the user is signed in, then the signed-in
    // content, built anew for each sign-in. Their card's shadow is kept in the user's cache.
    account::Card::keepShadowsIn(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                 QStringLiteral("/card-shadow"));
    const OrganizationsAssembly& organizations = services.auth.organizations;
    m_gate = new AuthGate({*services.auth.accounts.auth, workspaces, *organizations.organizations,
                           *organizations.invites, *organizations.keyRecovery,
                           services.auth.accounts.sync.get(), services.environment.mainThread,
                           services.environment.clock, services.environment.defaults,
                           services.analytics.telemetry.analytics.get()});
    // Learn's lessons and their progress, kept in the user's preferences.
    m_learnProgress = std::make_unique<LearnProgressStore>(services.environment.defaults);
    const LearnDependencies learn{m_learnProgress.get(),
                                  services.analytics.telemetry.analytics.get(),
                                  &services.environment.mainThread};
    const TemplateEditorLayer::Services editing{
        [&workspaces] { return TemplatesAssembly::currentStore(workspaces); },
        &services.environment.mainThread,
        &services.environment.clock,
        &services.environment.defaults,
        [web = m_webEditor.get()] { return web->host(); },
        [web = QPointer<WebEditorLifecycle>(m_webEditor.get())](bool wanted) {
            if (web)
                web->setEditorsWanted(wanted);
        }};
    // The AI tools of the Tools menu, over the signed-in content.
    m_translateCoordinator = std::make_unique<TranslateToolCoordinator>();
    m_rewriteCoordinator = std::make_unique<RewriteToolCoordinator>();
    for (ResultCopyCoordinator* coordinator :
         {static_cast<ResultCopyCoordinator*>(m_translateCoordinator.get()),
          static_cast<ResultCopyCoordinator*>(m_rewriteCoordinator.get())}) {
        coordinator->setPasteService(services.platform.expansion.pasteService.get());
        coordinator->setAnalyticsService(services.analytics.telemetry.analytics);
    }
    m_toolLayers = std::make_shared<QPointer<ToolLayers>>();
    const TranslationAssembly& translation = services.ai.translation;
    ToolLayers::Services tools{
        services.ai.ai.service.get(),   m_translateCoordinator.get(),
        m_rewriteCoordinator.get(),     [&translation] { return translation.makeService(); },
        &services.environment.defaults, &services.environment.mainThread,
        &services.environment.clock,    std::make_shared<PlatformRichTextCodec>()};
    // The tools' "AI is not set up" card leads where the helper panel's does.
    tools.openAIProviderSettings = [&notifications] {
        notifications.post(ContentViewModel::kOpenSettings,
                           QStringLiteral("tools/") + SettingsView::kAIProviderSection);
    };
    SettingsWindowModel::Dependencies settingsWindow{services.auth.accounts.auth.get(),
                                                     services.analytics.settings.settings.get(),
                                                     &services.environment.mainThread};
    settingsWindow.updater = services.platform.updater.get();
    settingsWindow.resetAllData = [this] { requestResetAllData(); };
    settingsWindow.permissions = m_helperPanel ? m_helperPanel->permissions() : nullptr;
    settingsWindow.defaults = &services.environment.defaults;
    settingsWindow.keychain = services.ai.ai.keychain;
    settingsWindow.applyAIProvider = [ai = &services.ai.ai] { ai->reloadBackend(); };
    settingsWindow.processEnvironment = services.environment.processEnvironment;
    settingsWindow.hotkeyStore = services.platform.expansion.hotkeyStore.get();
    settingsWindow.hotkeyManager = services.platform.expansion.hotkeyManager.get();
    settingsWindow.hotkeyGrabber = services.platform.expansion.hotkeyGrabber.get();
    settingsWindow.templateImporter =
        [&workspaces, &assembly = services.templates]() -> ImportDropZoneState::Importer {
        const std::shared_ptr<TemplateStore> store = TemplatesAssembly::currentStore(workspaces);
        if (!store)
            return {};
        return ImportDropZoneState::importerFor(assembly, store);
    };
    // Sample collections for the writing styles: the desktop's seams, and the floating panel.
    auto collectorServices = std::make_shared<StyleCollectorServices>(StyleCollectorServices::Seams{
        services.platform.expansion.textCapture.get(),
        services.backends.crossApplication.frontmost.get(),
        dynamic_cast<BrowserTabReader*>(services.backends.crossApplication.accessibility.get()),
        &services.styles.naming(), &services.environment.defaults, &services.environment.mainThread,
        QCoreApplication::applicationPid()});
    StyleCollectionFlow::CollaboratorSource collectors =
        [collectorServices, &mainThread = services.environment.mainThread] {
            auto c = collectorServices->collaborators();
            c.makePanel = PWStyleSampleCollectorPanel::factory(mainThread);
            return c;
        };
    auto styleEditors = std::make_shared<const EditorCollaborators>(
        EditorCollaborators{services.environment.mainThread, services.environment.clock,
                            std::make_shared<PlatformRichTextCodec>()});
    m_gate->setContentFactory([&workspaces, whatsNew, &notifications, library, learn, editing,
                               tools, settingsWindow, collectors, styleEditors,
                               toolLayers = m_toolLayers, handles = m_content,
                               window = QPointer<MainWindow>(m_window.get()),
                               gate = QPointer<AuthGate>(m_gate),
                               shell = QPointer<AppShell>(this)](QWidget* parent) {
        auto* model = new ContentViewModel(workspaces, whatsNew, notifications);
        // The template editor opens over the whole content and closes back to the library.
        auto layer = std::make_shared<QPointer<TemplateEditorLayer>>();
        auto makeLibrary = [library, layer, shell](QWidget* screens) -> QWidget* {
            // Built once the first frame is drawn, the library shows its tiles at once, even
            // before the lists' own turn (firstFramePainted) came.
            if (shell && shell->m_firstFrameDrawn) {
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
        auto* view = new ContentView(*model, workspaces, makeLibrary, parent);
        model->setParent(view);
        view->setStylesScreen(
            [&workspaces, view, collectors, styleEditors](QWidget* screens) -> QWidget* {
                return new StylesDestination(
                    {&workspaces, [host = QPointer<QWidget>(view)] { return host.data(); },
                     collectors, styleEditors,
                     [](QString host) {
                         return WebsiteFaviconService::shared().icon(std::move(host));
                     }},
                    screens);
            });
        view->setLearnLayer([learn](QWidget* host, std::function<void()> dismiss) -> QWidget* {
            return new LearnOverlayView(learn, std::move(dismiss), host);
        });
        view->setSettingsLayer([settingsWindow, handles,
                                model](QWidget* host, std::function<void()> dismiss) -> QWidget* {
            auto* settings = new SettingsView(settingsWindow, std::move(dismiss), host);
            // Opened for one place (a notice's "Choose Shortcut…", the AI provider's settings):
            // that place first.
            const auto asked = model->takeRequestedSettingsTab();
            const QString section = model->takeRequestedSettingsSection();
            if (const auto next = std::exchange(handles->nextSettingsTab, std::nullopt))
                settings->model().selectTab(*next);
            else if (asked)
                settings->goTo(*asked, section);
            return settings;
        });
        // Asked for while the settings are shown: they go there.
        QObject::connect(model, &ContentViewModel::settingsPlaceRequested, view, [model, view] {
            const auto tab = model->takeRequestedSettingsTab();
            const QString section = model->takeRequestedSettingsSection();
            if (auto* settings = qobject_cast<SettingsView*>(view->settingsLayer());
                settings && tab)
                settings->goTo(*tab, section);
        });
        handles->model = model;
        handles->view = view;
        *layer = new TemplateEditorLayer(editing, view, view);
        // "Open in editor" from the helper panel: the library is in front, the editor opens.
        QObject::connect(model, &ContentViewModel::openTemplateRequested, *layer,
                         [layer](const PersistentIdentifier& id) {
                             if (*layer)
                                 (*layer)->openTemplate(id);
                         });
        *toolLayers = new ToolLayers(tools, view);
        if (window) {
            // Each action is its own context: the content may go while the window is being
            // torn down, after its menus.
            for (QAction* action : {window->translateToolAction(), window->rewriteToolAction()}) {
                action->setEnabled(!gate || !gate->isContentCovered());
                QObject::connect(view, &QObject::destroyed, action,
                                 [action] { action->setEnabled(false); });
            }
        }
        QObject::connect(&workspaces, &WorkspaceManager::currentStoreChanged, *layer,
                         &TemplateEditorLayer::workspaceChanged);
        return view;
    });
    // One overlay at a time: the tools' overlays would open hidden under the gate's screens.
    connect(m_gate, &AuthGate::contentCoveredChanged, this, [this](bool covered) {
        for (QAction* action : {m_window->translateToolAction(), m_window->rewriteToolAction()})
            action->setEnabled(!covered && m_gate->mainContent());
    });
    // An invitation link the desktop opened goes to the gate, which shows it once signed in;
    // of many opened at once, the last.
    connect(m_app.get(), &PenwickApp::pendingInviteChanged, this, [this] {
        if (!m_app->pendingInvite() || std::exchange(m_invitationPosted, true))
            return;
        const QPointer<AppShell> self(this);
        m_services.environment.mainThread.post([self] {
            if (!self)
                return;
            self->m_invitationPosted = false;
            if (const InviteLinkParams* invite = self->m_app->pendingInvite()) {
                const InviteLinkParams link = *invite;
                self->m_app->clearPendingInvite();
                self->m_gate->openInvitation(link);
            }
        });
    });
    m_window->setContent(m_gate);
    // The gate's loading page is as empty as the window shown ahead: kept off the screen until
    // it has something to show, the window's next drawing is that of the screen the start
    // settles on (or the loading face, if the wait lasts), not an empty page first.
    showGateWhenItShowsSomething();
    connect(&m_gate->model(), &AuthGateViewModel::screenChanged, this,
            &AppShell::showGateWhenItShowsSomething);
    connect(&m_gate->model(), &AuthGateViewModel::loadingFaceShownChanged, this,
            &AppShell::showGateWhenItShowsSomething);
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
    // The web editor's engine lives while the window shows, and a few minutes after.
    connect(m_window.get(), &MainWindow::visibilityChanged, m_webEditor.get(),
            &WebEditorLifecycle::setWindowVisible);
    // A released engine's code stays loaded, resident for nothing: its pages go back to the
    // file cache, and come back from there when the engine is made again.
    connect(m_webEditor.get(), &WebEditorLifecycle::engineIdle, this, [this] {
        if (!m_engineFiles)
            return;
        m_services.environment.mainThread.postAfter(HeapTrimDelay, [self = QPointer(this)] {
            if (!self || self->m_webEditor->currentHost())
                return;
            const qint64 released = self->m_engineFiles->release();
            Log::info(Cat::editor, QStringLiteral("Web engine's pages let go"),
                      {{QStringLiteral("megabytes"), QString::number(released >> 20)}});
        });
    });
    connect(m_app.get(), &PenwickApp::signedInChanged, this, &AppShell::signedInChanged);
    connectMenus();
    createTrayItem(std::move(window));
    m_chooseSaveLocation = [this](QString proposedName) {
        return chooseWithFileDialog(m_window.get(), std::move(proposedName));
    };

    // The helper panel's rows follow the panel, the shortcut bound and whether the desktop let
    // Penwick have it.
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
    ExpansionServices& expansion = services.platform.expansion;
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
    tellAboutWaylandOnce();
    // A window put on screen ahead of the shell (showWindowAhead).
    m_window->replayAppearance();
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

void AppShell::showGateWhenItShowsSomething() {
    const AuthGateViewModel& gate = m_gate->model();
    m_gate->setVisible(gate.screen() != AuthGateViewModel::Screen::loading ||
                       gate.loadingFaceShown());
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
    connect(m_window->translateToolAction(), &QAction::triggered, this, [layers = m_toolLayers] {
        if (*layers) {
            (*layers)->openTranslate();
        }
    });
    connect(m_window->rewriteToolAction(), &QAction::triggered, this, [layers = m_toolLayers] {
        if (*layers) {
            (*layers)->openRewrite();
        }
    });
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
        const QString text = helperItemText(m_helperShows, shortcut);
        m_helperAction->setText(text);
        m_tray->setToolTip(text);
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
    ContentHandles& content = *m_content;
    if (!content.model) {
        return; // Signed out: there is no settings window to open.
    }
    if (auto* settings =
            content.view ? qobject_cast<SettingsView*>(content.view->settingsLayer()) : nullptr) {
        settings->model().selectTab(SettingsTab::shortcuts);
        return;
    }
    content.nextSettingsTab = SettingsTab::shortcuts;
    content.model->openSettings();
}

void AppShell::noteEngineFiles() {
    if (!m_engineFiles)
        m_engineFiles.emplace();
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
    const CrossApplicationPlatform& platform = m_services.backends.crossApplication;
    const auto environment = [](const char* name) { return qEnvironmentVariable(name); };
    using State = InputMethodNotice::State;
    const InputMethodBridge* bridge = platform.inputMethod.get();
    const State state = bridge && bridge->hasEngine()                 ? State::active
                        : InputMethodNotice::isInstalled(environment) ? State::installed
                                                                      : State::missing;
    UserDefaults& defaults = m_services.environment.defaults;
    const QString told = InputMethodNotice::name(state);
    if (defaults.stringValue(kInputMethodToldKey) == told) {
        return;
    }
    defaults.setValue(kInputMethodToldKey, told);
    const QString notice =
        InputMethodNotice::text(platform.session, state, InputMethodNotice::desktopOf(environment),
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

void AppShell::requestQuit() {
    if (m_quitting) {
        return;
    }
    m_quitting = true;
    const QPointer<AppShell> self(this);
    spawn([self]() -> Task<void> {
        if (self) {
            co_await self->quit();
        }
    });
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
    if (m_quitting) {
        return;
    }
    m_quitting = true;
    const QPointer<AppShell> self(this);
    spawn([self]() -> Task<void> {
        if (self) {
            co_await self->resetAllData();
        }
    });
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
