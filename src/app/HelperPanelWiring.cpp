#include "app/HelperPanelWiring.h"

#include "ai/AIService.h"
#include "ai/AITranslation.h"
#include "ai/DraftReplyProcessor.h"
#include "ai/RetrievalAssembly.h"
#include "app/AppServices.h"
#include "crossapp/PasteService.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/SnippetService.h"
#include "foundation/NotificationCenter.h"
#include "helper/HelperWickCoordinator.h"
#include "helper/HelperWickHintController.h"
#include "helper/PermissionManager.h"
#include "helper/SnippetKeywordCheck.h"
#include "helper/SoundService.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "kit/ShortcutKeyClassifier.h"
#include "model/WorkspaceManager.h"
#include "platform/accessibility/AtspiReader.h"
#include "platform/input/KeyInjector.h"
#include "platform/store/ModelContainer.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "settings/DesktopShortcutSetup.h"
#include "settings/SettingsManager.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "ui/helper/CopiedToastWindow.h"
#include "ui/helper/HelperWickHintCard.h"
#include "ui/helper/HelperWickPanel.h"
#include "voice/dictation/DictationAssembly.h"

#include <QApplication>
#include <QCoreApplication>

namespace penwick {

namespace {

class HelperPanel final : public HelperPanelPort {
public:
    HelperPanel(AppServices& services, std::function<void()> showMainWindow,
                std::function<QRect()> trayIconArea, std::function<void(bool)> accessibilityChanged)
        : m_services(services) {
        CrossApplicationPlatform& platform = services.backends.crossApplication;
        FrontmostApplicationSource* windows = platform.frontmost.get();
        auto* x11 = dynamic_cast<X11FrontmostApplication*>(windows);
        m_dimming = std::make_unique<ScreenDimmingWindows>(services.environment.mainThread, [x11] {
            return x11 && x11->compositingManagerRunning();
        });
        m_permissions = std::make_unique<PermissionManager>(keysReachOtherApplications(platform),
                                                            services.environment.mainThread);
        // The "Copied" toast after a copy-only expansion, blended only under a compositor.
        m_toasts = std::make_unique<CopiedToasts>(services.environment.mainThread, [x11] {
            return x11 && x11->compositingManagerRunning();
        });
        if (const auto& snippets = services.platform.expansion.snippetService) {
            // Named with the paste key of the program in front, which the copy was for.
            CopiedToasts* toasts = m_toasts.get();
            snippets->expander().showCopiedToast =
                [toasts, windows, paste = services.platform.expansion.pasteService.get()] {
                    const auto front = windows ? windows->frontmost() : std::nullopt;
                    toasts->show({}, paste ? paste->offerForPasteByHand(front) : QString());
                };
        }
        // A paste that did not land is said where the copied toast shows.
        if (PasteService* paste = services.platform.expansion.pasteService.get()) {
            CopiedToasts* toasts = m_toasts.get();
            paste->tellUser = [toasts](const QString& notice) { toasts->show(notice); };
        }
        if (const auto& snippets = services.platform.expansion.snippetService) {
            PermissionManager* permissions = m_permissions.get();
            QObject::connect(
                snippets.get(), &SnippetService::eventTapActiveChanged, permissions,
                [permissions](bool active) { permissions->setEventTapActive(active); });
        }
        if (accessibilityChanged) {
            PermissionManager* permissions = m_permissions.get();
            QObject::connect(permissions, &PermissionManager::accessibilityGrantedChanged,
                             permissions, [permissions, accessibilityChanged] {
                                 accessibilityChanged(permissions->accessibilityGranted());
                             });
        }
        m_permissions->startPolling();
        m_sound = std::make_unique<SoundService>(
            makeSoundEffectPlayer(services.environment.mainThread), services.environment.defaults);
        Scheduler& scheduler = services.environment.mainThread;
        const RichTextCodec* codec = services.codec.get();
        ExpansionServices& expansion = services.platform.expansion;
        m_coordinator = makeHelperCoordinator(
            {scheduler,
             services.environment.defaults,
             services.notifications,
             platform,
             expansion,
             {},
             m_dimming.get(),
             std::move(showMainWindow),
             [codec](const QByteArray& rtf) { return codec->readAny(rtf); },
             [sound = m_sound.get()](SoundFeedbackTool kind) { sound->playFeedback(kind); }});
        HelperWickCoordinator& coordinator = *m_coordinator;
        // Where no paste reaches the application in front, the toast says how to paste.
        coordinator.showCopiedToast = [toasts = m_toasts.get()](const auto& app) {
            toasts->show({}, KnownApplications::pasteKeyName(
                                 app ? KnownApplications::pasteKeyFor(*app) : PasteKey::controlV));
        };
        coordinator.tellUser = [toasts = m_toasts.get()](const QString& notice) {
            toasts->show(notice);
        };
        coordinator.analyticsService = services.analytics.telemetry.analytics;
        coordinator.activationTracker = services.analytics.settings.activation.get();
        // The hotkey pressed twice starts voice mode over the application the panel was for;
        // dictation is built then if nothing has built it yet.
        coordinator.onDoubleTap = [dictation = &services.dictation,
                                   presence = services.dictation.presence()](
                                      std::optional<ApplicationIdentity> application) {
            if (!presence.expired())
                (*dictation)->voiceModeEntry()(std::move(application));
        };
        if (AIService* ai = services.ai.ai.service.get())
            wireHelperAITools(coordinator, *ai, services.ai.translation);
        // The view model follows the workspace: the next opening builds one for the current
        // workspace's store.
        WorkspaceManager& workspaces = *services.workspace.manager;
        // Reply to This drafts from the templates of the workspace current at the request.
        if (AIService* ai = services.ai.ai.service.get()) {
            const QPointer<AIService> weakAi(ai);
            const RetrievalAssembly* retrieval = services.ai.retrieval.get();
            const std::shared_ptr<AnalyticsService> analytics =
                services.analytics.telemetry.analytics;
            coordinator.makeDraftReplyProcessor =
                [weakAi, retrieval, analytics,
                 &workspaces]() -> std::unique_ptr<DraftReplyProcessor> {
                const std::shared_ptr<TemplateStore> store =
                    TemplatesAssembly::currentStore(workspaces);
                if (!weakAi || !retrieval || !store)
                    return nullptr;
                return retrieval->makeDraftReplyProcessor(workspaces.container().mainContext(),
                                                          store->orgId(), weakAi->generator(),
                                                          analytics.get());
            };
            coordinator.hasAcceptedAIConsent = [weakAi] {
                return weakAi && weakAi->hasAcceptedAIConsent();
            };
        }
        coordinator.makeViewModel = [&services] { return makeHelperViewModel(services); };
        QObject::connect(&workspaces, &WorkspaceManager::currentStoreChanged, m_coordinator.get(),
                         [this, &coordinator] {
                             coordinator.dropViewModel();
                             if (m_signedIn)
                                 scheduleWarmUp();
                         });
        Log::info(Log::Category::hotkey,
                  QStringLiteral("HelperWickCoordinator configured with dependencies — start "
                                 "deferred to auth.authenticated"));

        // The hint cards at the tray icon, while the user works in another application.
        m_hintPresenter = std::make_unique<TrayHintPresenter>(scheduler, std::move(trayIconArea));
        UserDefaults& defaults = services.environment.defaults;
        // The cards show the panel's hotkey as it works now (none when it is switched off or
        // the desktop took it) and the key dictation watches; in a Wayland session, the
        // desktop's shortcut that opens the panel there.
        m_hintPresenter->setKeysSource(
            [&defaults, session = platform.session,
             settingsAddsShortcut = DesktopShortcutSetup::forThisSession().isOffered(),
             hotkeys = expansion.hotkeyStore.get(),
             manager = QPointer<PWHotkeyManager>(expansion.hotkeyManager.get())] {
                QStringList hotkey;
                const PWHotkeyAction toggle = PWHotkeyAction::toggleHelperWick;
                for (const auto& [action, combo] : hotkeys->activeBindings())
                    if (action == toggle && !(manager && manager->refusal(toggle)))
                        hotkey = ShortcutKeyClassifier::displayText(combo).split(u'+');
                return HintCardKeys::forSession(session, hotkey,
                                                HintCardKeys::dictationKeyLabel(defaults),
                                                settingsAddsShortcut);
            });
        m_hints =
            std::make_unique<HelperWickHintController>(HelperWickHintController::Collaborators{
                m_hintPresenter.get(), [&coordinator] { coordinator.statusItemTapped(); },
                [this, &defaults] {
                    return m_signedIn &&
                           defaults.boolValue(QString::fromLatin1(kOnboardingCompleted))
                               .value_or(false);
                },
                scheduler, services.environment.clock, defaults, services.notifications});
        m_hints->analyticsService = services.analytics.telemetry.analytics;
        if (SettingsManager* settings = services.analytics.settings.settings.get()) {
            m_hints->onToggleVoiceDictation = [settings](bool enabled) {
                settings->setKeyDictationEnabled(enabled);
            };
        }
        HelperWickHintController* hints = m_hints.get();
        PermissionManager* permissions = m_permissions.get();
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, hints,
                         [hints, permissions](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 permissions->refresh();
                                 hints->applicationDidBecomeActive();
                             } else {
                                 hints->applicationDidResignActive();
                             }
                         });
        if (!services.environment.underTestHarness)
            m_hints->start();
    }

    bool startHotkeys() override {
        // Signed in, past the account's onboarding, the panel's hotkey is live: from now on the
        // hints may introduce it to a user who has not opened it yet.
        m_signedIn = true;
        m_services.environment.defaults.setValue(QString::fromLatin1(kOnboardingCompleted), true);
        scheduleWarmUp();
        PWHotkeyManager* hotkeys = m_services.platform.expansion.hotkeyManager.get();
        if (!hotkeys)
            return false;
        hotkeys->start();
        return hotkeys->allRegistered();
    }
    ~HelperPanel() override {
        if (const auto& snippets = m_services.platform.expansion.snippetService)
            snippets->expander().showCopiedToast = {};
        if (PasteService* paste = m_services.platform.expansion.pasteService.get())
            paste->tellUser = {};
        cancelWarmUp();
        m_hints->stop();
        m_hints.reset();
    }

    void stop() override {
        m_signedIn = false;
        cancelWarmUp();
        m_hints->dismiss(std::nullopt);
        m_coordinator->stop();
    }
    void statusItemTapped() override { m_coordinator->statusItemTapped(); }
    void toggle() override { run(&HelperWickCoordinator::toggle); }
    void open() override {
        if (!isPanelVisible())
            run(&HelperWickCoordinator::toggle);
    }
    void close() override {
        if (isPanelVisible())
            m_coordinator->dismiss(QStringLiteral("hotkey_toggle"));
    }
    bool isShowing() const override { return isPanelVisible(); }
    PermissionManager* permissions() override { return m_permissions.get(); }

private:
    bool isPanelVisible() const {
        return m_coordinator->panel() && m_coordinator->panel()->isVisible();
    }
    void run(Task<void> (HelperWickCoordinator::*entry)()) {
        const QPointer<HelperWickCoordinator> coordinator(m_coordinator.get());
        spawn([coordinator, entry]() -> Task<void> {
            if (coordinator)
                co_await ((*coordinator).*entry)();
        });
    }
    // Builds the panel ahead once the start-up or the workspace change has settled; a later
    // change starts the wait again.
    void scheduleWarmUp() {
        cancelWarmUp();
        const QPointer<HelperWickCoordinator> coordinator(m_coordinator.get());
        m_warmUp = m_services.environment.mainThread.postAfter(
            HelperPanelWarmUpDelay, [this, coordinator] { warmUp(coordinator); });
    }
    void warmUp(const QPointer<HelperWickCoordinator>& coordinator) {
        m_warmUp.reset();
        if (!coordinator || !m_signedIn)
            return;
        coordinator->prepare();
        // The first question to the accessibility bus connects to it, which the first capture
        // would otherwise wait for.
        if (auto* atspi = dynamic_cast<AtspiReader*>(
                m_services.backends.crossApplication.accessibility.get()))
            spawn([atspi]() -> Task<void> { co_await atspi->prepare(); });
    }
    void cancelWarmUp() {
        if (m_warmUp)
            m_services.environment.mainThread.cancel(*std::exchange(m_warmUp, std::nullopt));
    }

    static constexpr const char* kOnboardingCompleted = "featureOnboardingCompleted";

    AppServices& m_services;
    // Between sign-in and sign-out or quit: only then does the panel open, so only then may a
    // hint offer it.
    bool m_signedIn = false;
    std::optional<TimerId> m_warmUp;
    std::unique_ptr<PermissionManager> m_permissions;
    std::unique_ptr<SoundService> m_sound;
    std::unique_ptr<ScreenDimmingWindows> m_dimming;
    std::unique_ptr<CopiedToasts> m_toasts;
    std::unique_ptr<HelperWickCoordinator> m_coordinator;
    std::unique_ptr<TrayHintPresenter> m_hintPresenter;
    std::unique_ptr<HelperWickHintController> m_hints;
};

} // namespace

std::function<bool()> keysReachOtherApplications(const CrossApplicationPlatform& platform) {
    return [&platform] {
        return platform.allowsCrossApplicationInput() && platform.injector &&
               platform.injector->isAvailable();
    };
}

HelperWickCoordinator::PanelFactory helperPanelFactory(Scheduler& scheduler,
                                                       FrontmostApplicationSource* windows) {
    return [&scheduler, windows](HelperWickViewModel& model,
                                 const HelperWickCoordinator::PanelCallbacks& callbacks) {
        auto* panel = new HelperWickPanel(model, callbacks,
                                          {scheduler, Log::Category::helperWick,
                                           PWFloatingPanelBase::Focus::takesFocus, windows});
        return HelperWickCoordinator::PanelParts{std::unique_ptr<QObject>(panel),
                                                 &panel->controller()};
    };
}

std::unique_ptr<HelperWickCoordinator> makeHelperCoordinator(HelperCoordinatorParts parts) {
    FrontmostApplicationSource* windows = parts.platform.frontmost.get();
    HelperWickCoordinator::PanelFactory makePanel =
        parts.makePanel ? std::move(parts.makePanel) : helperPanelFactory(parts.scheduler, windows);
    auto coordinator = std::make_unique<HelperWickCoordinator>(
        HelperWickCoordinator::Collaborators{
            windows, QCoreApplication::applicationPid(), parts.scheduler, parts.defaults,
            parts.notifications, std::move(makePanel), parts.dimming,
            keysReachOtherApplications(parts.platform), std::move(parts.showMainWindow),
            std::move(parts.readRtf), std::move(parts.playFeedback)},
        parts.expansion.hotkeyManager.get());
    coordinator->pasteService = parts.expansion.pasteService.get();
    if (TextCaptureService* capture = parts.expansion.textCapture.get()) {
        // The panel holds the focus by then: no copy key may be posted.
        coordinator->textCapture = [capture](auto front) {
            return capture->captureSelectedText(front, false);
        };
        coordinator->selectionReplaced = [capture] { capture->selectionReplaced(); };
    }
    return coordinator;
}

void wireHelperAITools(HelperWickCoordinator& coordinator, AIService& ai,
                       const TranslationAssembly& translation) {
    const QPointer<AIService> weakAi(&ai);
    coordinator.grammarFix = [weakAi](AttributedText text) -> Task<AttributedText> {
        if (!weakAi)
            throw Error(QStringLiteral("com.penwick.ai"), -1,
                        QStringLiteral("AI service not available"));
        const TranslationResult result =
            co_await weakAi->generateOnMainActor(std::move(text), std::nullopt);
        co_return result.attributedString;
    };
    const TranslationAssembly* assembly = &translation;
    coordinator.translation = [weakAi, assembly](AttributedText text,
                                                 QString language) -> Task<TranslationResult> {
        if (!weakAi)
            throw Error(QStringLiteral("com.penwick.ai"), -1,
                        QStringLiteral("AI service not available"));
        // A service of its own for each request, living as long as the request.
        std::unique_ptr<TranslationService> service = assembly->makeService();
        // Built outside the co_await: g++ 12 destroys temporaries of a co_await expression
        // twice, which would drop a reference to the captured text.
        Task<> translating = translateWithAI(
            *service, TranslationSource{std::move(text), std::nullopt}, language, *weakAi);
        co_await translating;
        if (const auto& result = service->lastResult();
            result && service->status().kind == TranslationStatus::Kind::completed)
            co_return *result;
        const QString message = service->status().kind == TranslationStatus::Kind::failed
                                    ? service->status().message
                                    : QStringLiteral("Translation produced no result");
        throw Error(QStringLiteral("com.penwick.translation"), -1, message);
    };
}

std::unique_ptr<HelperWickViewModel> makeHelperViewModel(AppServices& services) {
    const std::shared_ptr<TemplateStore> store =
        TemplatesAssembly::currentStore(*services.workspace.manager);
    if (!store)
        return nullptr;
    auto model = std::make_unique<HelperWickViewModel>(HelperWickViewModel::Collaborators{
        store->modelContext(), store->orgId(), services.environment.defaults,
        services.environment.mainThread, services.notifications});
    model->setAnalyticsService(services.analytics.telemetry.analytics);
    model->setAIService(services.ai.ai.service.get());
    model->setTemplateStore(store);
    model->setKeywordInUseCheck(snippetKeywordCheck(store));
    model->fetchTemplates();
    return model;
}

std::unique_ptr<HelperPanelPort> makeHelperPanel(AppServices& services,
                                                 std::function<void()> showMainWindow,
                                                 std::function<QRect()> trayIconArea,
                                                 std::function<void(bool)> accessibilityChanged) {
    return std::make_unique<HelperPanel>(services, std::move(showMainWindow),
                                         std::move(trayIconArea), std::move(accessibilityChanged));
}

} // namespace penwick
