#include "helper/HelperWickCoordinator.h"

#include "crossapp/PasteService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "helper/HelperWickFeedback.h"
#include "helper/HelperWickViewModel.h"
#include "hotkeys/PWHotkeyManager.h"
#include "kit/core/FloatingPanelController.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "settings/ActivationTracker.h"
#include "templates/TemplateStore.h"

#include <QPointer>
#include <QVariant>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace penwick {

namespace {

using Cat = Log::Category;

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<QString> sourceAppOf(const std::optional<ApplicationIdentity>& app) {
    if (!app)
        return QStringLiteral("unknown");
    const QString id = app->applicationId();
    return id.isEmpty() ? QStringLiteral("unknown") : id;
}

QString errorMessage(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->userMessage();
    return QString::fromUtf8(error.what());
}

// The unqualified name of the error's type.
QString errorType(const std::exception& error) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(error).name());
    std::free(demangled);
    return name.section(QStringLiteral("::"), -1);
}

} // namespace

HelperWickCoordinator::HelperWickCoordinator(Collaborators collaborators,
                                             PWHotkeyManager* hotkeyManager, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)), m_hotkeyManager(hotkeyManager),
      m_appTracker(m_c.windows, m_c.ownProcessId, Cat::hotkey) {
    if (m_hotkeyManager) {
        const QPointer<HelperWickCoordinator> self(this);
        m_hotkeyManager->setHandler(PWHotkeyAction::toggleHelperWick, [self]() -> Task<void> {
            if (self)
                co_await self->hotkeyPressed(self->m_hotkeyManager->pressTime());
        });
    }
}

HelperWickCoordinator::~HelperWickCoordinator() {
    if (m_panel)
        m_panel->onDismiss = nullptr;
    // A panel stop() left for later goes now, before the view model it draws: a rebuild it had
    // queued would otherwise read a view model already gone.
    delete m_stoppedPanel.data();
}

void HelperWickCoordinator::setViewModel(HelperWickViewModel* model) {
    if (m_ownedViewModel && m_ownedViewModel.get() != model)
        m_ownedViewModel.reset();
    m_viewModel = model;
}

void HelperWickCoordinator::dropViewModel() {
    m_viewModel = nullptr;
    if (!m_panel || !m_panel->isVisible()) {
        if (m_panel)
            m_panel->onDismiss = nullptr;
        m_panel = nullptr;
        m_panelOwner.reset();
        m_ownedViewModel.reset();
    }
}

// --- Opening and closing.

bool HelperWickCoordinator::HotkeyPress::isQuicklyFollowedBy(const HotkeyPress& next) const {
    // The presses' own stamps say when the user pressed, however late a busy moment (the first
    // press's opening) lets each be handled; the handling times are the fallback.
    if (stamp && next.stamp) {
        const quint32 gap = *next.stamp - *stamp; // the server's clock wraps
        return gap <
               quint32(std::chrono::duration_cast<std::chrono::milliseconds>(DoubleTapThreshold)
                           .count());
    }
    return next.handledAt - handledAt < DoubleTapThreshold;
}

Task<void> HelperWickCoordinator::hotkeyPressed(std::optional<quint32> pressTime) {
    const HotkeyPress press{m_c.scheduler.now(), pressTime};
    const bool doubleTap =
        onDoubleTap && m_lastHotkeyPress && m_lastHotkeyPress->isQuicklyFollowedBy(press);
    // A third quick press starts a new pair rather than a second double press.
    m_lastHotkeyPress = doubleTap ? std::nullopt : std::optional<HotkeyPress>(press);
    if (!doubleTap) {
        co_await toggle(pressTime);
        co_return;
    }
    Log::info(Cat::hotkey, QStringLiteral("Hotkey pressed twice — starting voice mode"));
    // The first press's panel goes (or its opening shows nothing), keeping the application it
    // was opened over for what starts now.
    std::optional<ApplicationIdentity> returnTo = m_appTracker.capturedApp();
    // The first press's capture belongs to a panel that goes.
    ++m_session;
    m_capturing = false;
    if (m_panel && m_panel->isVisible()) {
        trackDismissed(QStringLiteral("double_tap"));
        if (cancelTool())
            m_isHandlingSelection = false;
        m_panel->setPreventDismiss(true);
        hidePanelAndDimming();
        m_panel->setPreventDismiss(false);
        m_c.notifications.post(DidDismissNotification);
    }
    m_appTracker.setCapturedApp(std::nullopt);
    const auto run = onDoubleTap;
    run(std::move(returnTo));
}

void HelperWickCoordinator::statusItemTapped() {
    Log::info(Cat::hotkey, QStringLiteral("Tray item clicked — toggling HelperWick"));
    const QPointer<HelperWickCoordinator> self(this);
    spawn([self]() -> Task<void> {
        if (self)
            co_await self->toggle();
    });
}

Task<void> HelperWickCoordinator::toggle(std::optional<quint32> inputTime) {
    if (m_panel && m_panel->isVisible()) {
        dismiss(QStringLiteral("hotkey_toggle"));
        co_return;
    }
    if (m_showing) {
        // Two openings would interleave their captures' clipboard save and restore.
        Log::info(Cat::hotkey, QStringLiteral("HelperWick is already opening — toggle dropped"));
        co_return;
    }
    if (!m_c.defaults.boolValue(QStringLiteral("helperWickEnabled")).value_or(true)) {
        Log::info(Cat::hotkey,
                  QStringLiteral("HelperWick disabled in settings — activating main window"));
        if (m_c.showMainWindow)
            m_c.showMainWindow();
        co_return;
    }
    co_await show(inputTime);
}

Task<void> HelperWickCoordinator::show(std::optional<quint32> inputTime) {
    if (m_showing) {
        Log::info(Cat::hotkey, QStringLiteral("HelperWick is already opening — toggle dropped"));
        co_return;
    }
    Log::info(Cat::hotkey, QStringLiteral("HelperWick triggered — showing"));
    // A new session: whatever the previous one left running belongs to it.
    ++m_session;
    m_isHandlingSelection = false;
    cancelTool();
    giveUpPasteBack();
    const std::optional<ApplicationIdentity> front = m_appTracker.captureFrontmostApp();
    // Over this program's own window nothing is captured; a front the window system cannot name
    // (no window manager) is asked for through accessibility alone.
    const bool overOwnWindow = front && front->processId == m_appTracker.ownProcessId();
    m_capturedRichText.reset();
    m_openedTracked = false;
    if (!ensureViewModel()) {
        Log::warning(Cat::hotkey, QStringLiteral("Dependencies not ready — ignoring hotkey"));
        co_return;
    }
    m_showing = true;
    // The pass over the whole library waits until the panel is on screen.
    m_viewModel->resetForOpening();
    const bool sampleMode =
        m_c.defaults.boolValue(QStringLiteral("helperWickDebugAlwaysCaptureSampleText"))
            .value_or(false);
    m_viewModel->setCaptured(sampleMode ? std::optional<QString>(QASampleText) : std::nullopt,
                             std::nullopt, std::nullopt);
    if (!m_panel || m_panelViewModel != m_viewModel)
        createPanel();
    if (m_c.dimming)
        m_c.dimming->showAll();
    if (m_panel) {
        m_panel->setPreventDismiss(false);
        m_panel->showCentered(PanelTopFraction, inputTime);
    }
    // The panel shows its templates at once; the selection, when one comes, moves it to its
    // tools. Asked in the same turn, before the window manager gives the panel the focus, the
    // other program answers while its window still has it.
    if (sampleMode) {
        Log::info(Cat::hotkey, QStringLiteral("HelperWick: QA sample-capture mode — skipping real "
                                              "text capture"));
    } else if (textCapture && !overOwnWindow && (!m_c.isTrusted || m_c.isTrusted())) {
        captureSelection(m_session, m_appTracker.capturedApp());
    }
    if (m_panel)
        Log::info(Cat::hotkey, m_capturing ? QStringLiteral("HelperWick shown — its selection "
                                                            "is being read")
                                           : QStringLiteral("HelperWick shown"));
    // Run before the first paint, which waits for the window manager to have mapped the panel:
    // a template that went unannounced is gone by then.
    m_c.scheduler.post([model = QPointer<HelperWickViewModel>(m_viewModel)] {
        if (model)
            model->checkLibrary();
    });
    m_c.notifications.post(DidShowNotification);
    m_sessionOpenedAt = m_c.scheduler.now();
    m_dismissTracked = false;
    m_showing = false;
    if (!m_capturing)
        trackOpened();
}

void HelperWickCoordinator::captureSelection(quint64 session,
                                             std::optional<ApplicationIdentity> front) {
    m_capturing = true;
    const QPointer<HelperWickCoordinator> self(this);
    const CaptureFunction capture = textCapture;
    spawn([self, capture, front, session]() -> Task<void> {
        std::optional<CapturedText> captured;
        try {
            Task<std::optional<CapturedText>> capturing = capture(front);
            captured = co_await capturing;
        } catch (const std::exception&) {
            captured.reset();
        }
        if (self)
            self->selectionCaptured(session, std::move(captured));
    });
}

void HelperWickCoordinator::selectionCaptured(quint64 session,
                                              std::optional<CapturedText> captured) {
    if (session != m_session)
        return; // a later opening has its own capture
    m_capturing = false;
    if (captured) {
        Log::info(Cat::hotkey, QStringLiteral("Captured selected text for HelperWick"),
                  {{QStringLiteral("length"), QString::number(captured->plainText.size())},
                   {QStringLiteral("hasFormatting"), boolText(captured->hasRichContent())},
                   {QStringLiteral("hasRTF"), boolText(captured->rtfData.has_value())},
                   {QStringLiteral("source"), CapturedText::sourceName(captured->source)}});
    }
    // What the user started meanwhile stays theirs: a template being pasted, a search typed.
    const bool panelOpen =
        (m_showing || (m_panel && m_panel->isVisible())) && !m_isHandlingSelection;
    const bool untouched = m_viewModel && m_viewModel->searchText().isEmpty() &&
                           !m_viewModel->activeTool() && !m_viewModel->openCategory();
    if (captured && !(panelOpen && untouched)) {
        Log::info(Cat::hotkey, QStringLiteral("Selection came after the panel was put to use — "
                                              "the panel stays as it is"));
        captured.reset();
    }
    m_capturedRichText = std::move(captured);
    if (m_capturedRichText && m_viewModel)
        m_viewModel->setCaptured(m_capturedRichText->plainText, m_capturedRichText->rtfData,
                                 m_capturedRichText->htmlString);
    trackOpened();
}

void HelperWickCoordinator::trackOpened() {
    if (!analyticsService || std::exchange(m_openedTracked, true))
        return;
    const auto& app = m_appTracker.capturedApp();
    analyticsService->track(AnalyticsEvent(analytics::helperWickOpened{
        .hasCapturedText = m_capturedRichText.has_value(),
        .capturedTextLength = m_capturedRichText ? qint64(m_capturedRichText->plainText.size()) : 0,
        .sourceApp = app ? sourceAppOf(app) : QStringLiteral("unknown"),
        .templateCount = m_viewModel ? qint64(m_viewModel->templateCount()) : 0,
        .pinnedCount = m_viewModel ? qint64(m_viewModel->pinnedTemplates().size()) : 0}));
}

HelperWickViewModel* HelperWickCoordinator::ensureViewModel() {
    if (m_viewModel || !makeViewModel)
        return m_viewModel;
    Log::info(Cat::hotkey, QStringLiteral("Creating HelperWickViewModel"));
    m_ownedViewModel = makeViewModel();
    m_viewModel = m_ownedViewModel.get();
    return m_viewModel;
}

void HelperWickCoordinator::prepare() {
    if (m_showing || (m_panel && m_panel->isVisible()) || !ensureViewModel())
        return;
    if (!m_panel || m_panelViewModel != m_viewModel)
        createPanel();
    // The first reset fills the lists; the opening's own reset is then as quick as any later one.
    m_viewModel->reset();
    if (m_panel)
        m_panel->prepare();
    Log::info(Cat::hotkey, QStringLiteral("HelperWick built ahead of its first opening"));
}

void HelperWickCoordinator::createPanel() {
    if (!m_viewModel) {
        Log::error(Cat::helperWick,
                   QStringLiteral("HelperWickViewModel not configured — cannot create panel"));
        return;
    }
    if (m_panel)
        m_panel->onDismiss = nullptr;
    m_panel = nullptr;
    m_panelOwner.reset();
    if (!m_c.makePanel)
        return;
    const QPointer<HelperWickCoordinator> self(this);
    PanelCallbacks callbacks;
    callbacks.onSelect = [self](const std::shared_ptr<Template>& item) {
        if (self)
            self->handleTemplateSelected(item);
    };
    callbacks.onTranslateLanguageSelected = [self](const TranslationLanguage& language) {
        if (self)
            self->translateSelection(language);
    };
    callbacks.onFixGrammarRequested = [self] {
        if (self)
            self->fixGrammar();
    };
    callbacks.onDraftReplyRequested = [self] {
        if (self)
            self->replyToThis();
    };
    callbacks.onDraftReplyCopy = [self](int index) { return self && self->copyDraft(index); };
    callbacks.onDraftReplyCancel = [self] {
        if (self)
            self->cancelDraftReply();
    };
    callbacks.onOpenAISettings = [self] {
        if (self)
            self->openAISettings();
    };
    callbacks.onOpenInEditor = [self](const std::shared_ptr<Template>& item) {
        if (!self)
            return;
        if (self->m_c.dimming)
            self->m_c.dimming->dismissAll();
        if (self->m_panel)
            self->m_panel->dismissPanel();
        self->openInEditor(item);
    };
    PanelParts parts = m_c.makePanel(*m_viewModel, callbacks);
    m_panelOwner = std::move(parts.owner);
    m_panel = parts.controller;
    m_panelViewModel = m_viewModel;
    if (m_panel) {
        m_panel->onDismiss = [self] {
            if (self)
                self->handlePanelDismissed();
        };
    }
}

qint64 HelperWickCoordinator::sessionDurationMs() const {
    if (!m_sessionOpenedAt)
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_c.scheduler.now() -
                                                                 *m_sessionOpenedAt)
        .count();
}

void HelperWickCoordinator::trackDismissed(const QString& method) {
    if (m_dismissTracked)
        return;
    // An opening that goes before its selection came was opened all the same.
    trackOpened();
    if (analyticsService) {
        analyticsService->track(AnalyticsEvent(analytics::helperWickDismissed{
            .dismissMethod = method,
            .durationMs = sessionDurationMs(),
            .hadSearchQuery = m_viewModel && !m_viewModel->searchText().isEmpty(),
            .wasInTool = m_viewModel && m_viewModel->activeTool().has_value()}));
    }
    m_dismissTracked = true;
}

void HelperWickCoordinator::dismiss(const QString& reason) {
    if (!m_panel || !m_panel->isVisible())
        return;
    Log::info(Cat::hotkey, QStringLiteral("HelperWick dismissed"),
              {{QStringLiteral("reason"), reason}});
    trackDismissed(reason);
    if (cancelTool())
        m_isHandlingSelection = false;
    hidePanelAndDimming();
    m_appTracker.restorePreviousApp();
    m_c.notifications.post(DidDismissNotification);
}

void HelperWickCoordinator::handlePanelDismissed() {
    // The backdrop goes with the panel however it went away.
    if (m_c.dimming)
        m_c.dimming->dismissAll();
    cancelDraftReply();
    // A tool still waiting for its answer has nothing on its way back: the dismissal is the
    // user's, and the answer will be dropped.
    if (cancelTool())
        m_isHandlingSelection = false;
    if (m_isHandlingSelection)
        return;
    trackDismissed(QStringLiteral("lost_focus"));
    // The window the user went to keeps the focus: taken back after the fade, it would leave
    // them typing (or a menu they opened closing) in the program the panel was opened over.
    if (m_panel && m_panel->focusWentElsewhere()) {
        m_appTracker.forgetPreviousApp();
        return;
    }
    m_appTracker.restorePreviousApp();
}

void HelperWickCoordinator::openInEditor(const std::shared_ptr<Template>& item) {
    if (!item)
        return;
    if (m_c.dimming)
        m_c.dimming->dismissAll();
    if (m_panel)
        m_panel->orderOut();
    Log::info(Cat::helperWick,
              QStringLiteral("Open in Editor — dismissing HelperWick, opening Penwick editor"));
    handToMainWindow(OpenInEditorNotification, QVariant::fromValue(item->persistentModelID()));
}

void HelperWickCoordinator::openAISettings() {
    if (m_c.dimming)
        m_c.dimming->dismissAll();
    if (m_panel)
        m_panel->dismissPanel();
    Log::info(
        Cat::helperWick,
        QStringLiteral("No AI provider set up — dismissing HelperWick, opening its settings"));
    handToMainWindow(OpenSettingsNotification, QStringLiteral("tools/aiProvider"));
}

void HelperWickCoordinator::handToMainWindow(const QString& notification, const QVariant& object) {
    if (m_c.showMainWindow)
        m_c.showMainWindow();
    // On the next turn, once the window is up to take it.
    const QPointer<HelperWickCoordinator> self(this);
    m_c.scheduler.post([self, notification, object] {
        if (self)
            self->m_c.notifications.post(notification, object);
    });
}

void HelperWickCoordinator::stop() {
    if (m_hotkeyManager)
        m_hotkeyManager->stop();
    if (m_panel) {
        if (m_c.dimming)
            m_c.dimming->dismissAll();
        m_panel->onDismiss = nullptr;
        m_panel->dismissPanel();
        // The fade's end finds the panel gone: hide it now, since nobody will later.
        m_panel->orderOut();
        m_panel = nullptr;
        if (QObject* owner = m_panelOwner.release()) {
            m_stoppedPanel = owner;
            owner->deleteLater();
        }
    }
    cancelTool();
    cancelDraftReply();
    m_isHandlingSelection = false;
    Log::info(Cat::hotkey, QStringLiteral("HelperWickCoordinator stopped"));
}

void HelperWickCoordinator::hidePanelAndDimming() {
    if (m_c.dimming)
        m_c.dimming->dismissAll();
    if (m_panel)
        m_panel->orderOut();
}

// --- Template paste-back.

void HelperWickCoordinator::handleTemplateSelected(const std::shared_ptr<Template>& item) {
    if (!item)
        return;
    if (!pasteService) {
        Log::error(Cat::helperWick, QStringLiteral("PasteService not configured — cannot paste"));
        return;
    }
    m_isHandlingSelection = true;
    if (activationTracker)
        activationTracker->complete(ActivationMilestone::helperWickUsed);
    const auto& target = m_appTracker.capturedApp();
    Log::info(Cat::helperWick, QStringLiteral("Template selected for paste"),
              {{QStringLiteral("title"), item->title()},
               {QStringLiteral("target"),
                target ? FrontmostAppTracker::displayName(*target) : QStringLiteral("none")}});
    const bool copyOnly = m_c.defaults.stringValue(QStringLiteral("quickPasteBehavior")) ==
                          QStringLiteral("copy_only");
    Log::debug(Cat::helperWick, QStringLiteral("Quick Paste behavior"),
               {{QStringLiteral("mode"),
                 copyOnly ? QStringLiteral("copy_only") : QStringLiteral("auto_paste")}});
    if (copyOnly)
        copyTemplateOnly(item, m_session);
    else
        autoPasteTemplate(item, m_session);
}

bool HelperWickCoordinator::copyTemplate(const std::shared_ptr<Template>& item) {
    try {
        pasteService->copyTemplateToClipboard(*item);
        return true;
    } catch (const std::exception& error) {
        Log::error(Cat::helperWick, QStringLiteral("Failed to copy template to clipboard"), error,
                   {{QStringLiteral("error"), errorMessage(error)}});
        m_isHandlingSelection = false;
        dismiss(QStringLiteral("lost_focus"));
        return false;
    }
}

void HelperWickCoordinator::trackTemplateChosen(const std::shared_ptr<Template>& item,
                                                const QString& method,
                                                const std::optional<ApplicationIdentity>& target) {
    if (!analyticsService)
        return;
    const QString templateId = TemplateStore::analyticsId(*item);
    analyticsService->track(AnalyticsEvent(analytics::helperWickTemplateSelected{
        .templateId = templateId,
        .section =
            m_viewModel ? sectionName(m_viewModel->activeSection()) : QStringLiteral("unknown"),
        .selectionIndex = m_viewModel ? m_viewModel->selectedIndex() : 0,
        .wasSearched = m_viewModel && !m_viewModel->searchText().isEmpty()}));
    std::optional<QString> categoryId;
    if (const auto category = item->category())
        categoryId = TemplateStore::analyticsId(*category);
    analyticsService->track(AnalyticsEvent(
        analytics::helperWickTemplatePasted{.templateId = templateId,
                                            .pasteMethod = method,
                                            .targetApp = sourceAppOf(target),
                                            .hasRichBody = item->richBody().has_value(),
                                            .sessionDurationMs = sessionDurationMs(),
                                            .categoryId = categoryId}));
}

void HelperWickCoordinator::autoPasteTemplate(const std::shared_ptr<Template>& item,
                                              quint64 session) {
    if (m_c.isTrusted && !m_c.isTrusted()) {
        // This choice only: the preference stays the user's, so auto paste comes back by itself
        // once keys can be posted again.
        Log::warning(Cat::accessibility,
                     QStringLiteral("Accessibility not granted — falling back to copy-only mode"));
        copyTemplateOnly(item, session, true);
        return;
    }
    if (!m_appTracker.capturedApp()) {
        Log::info(Cat::helperWick,
                  QStringLiteral("No application to paste into — copying the template only"));
        copyTemplateOnly(item, session, true);
        return;
    }
    // The paste is for the remembered application: only its fetch counts as pasted.
    const quint64 ticket = pasteService->beginPaste(m_appTracker.capturedApp());
    if (!copyTemplate(item)) {
        pasteService->abandonPaste(ticket);
        return;
    }
    holdPasteBack(ticket, AfterPaste::keepOnClipboard);
    if (auto store = m_viewModel ? m_viewModel->templateStore() : nullptr)
        store->recordTemplateUse(item, QStringLiteral("helperwick_paste"));
    trackTemplateChosen(item, QStringLiteral("auto_paste"), m_appTracker.capturedApp());
    holdCopiedConfirmation(true);
    const TemplateContent content = item->content();
    TypedForm typed{TemplateStore::plainBody(content), pasteService->carriesFormatting(content)};
    if (typed.text.isEmpty())
        typed.text = item->title();
    const QPointer<HelperWickCoordinator> self(this);
    m_c.scheduler.postAfter(PasteRestoreDelay, [self, session, ticket, typed] {
        if (self)
            self->restoreTargetAndSchedulePaste(session, ticket, typed);
    });
}

void HelperWickCoordinator::holdPasteBack(quint64 ticket, AfterPaste after) {
    m_pasteBackTicket = ticket;
    m_pasteBackAfter = after;
}

void HelperWickCoordinator::giveUpPasteBack() {
    const quint64 ticket = std::exchange(m_pasteBackTicket, 0);
    if (!ticket || !pasteService)
        return;
    Log::info(Cat::helperWick,
              QStringLiteral("A new opening overtook the paste-back — nothing was pasted"));
    pasteService->abandonPaste(ticket, m_pasteBackAfter);
}

void HelperWickCoordinator::landPaste(quint64 ticket, Delivery delivery, AfterPaste after,
                                      const QString& landedLine) {
    if (ticket == m_pasteBackTicket)
        m_pasteBackTicket = 0;
    if (!pasteService)
        return;
    if (delivery == Delivery::none) {
        // Nothing was pasted: what was copied stays on the clipboard for the user to paste.
        pasteService->abandonPaste(ticket, AfterPaste::keepOnClipboard);
        return;
    }
    if (delivery == Delivery::typed) {
        pasteService->abandonPaste(ticket, after);
        Log::info(Cat::helperWick, landedLine,
                  {{QStringLiteral("through"), QStringLiteral("input method")}});
        return;
    }
    const QPointer<PasteService> paste(pasteService);
    spawn([paste, ticket, after, landedLine]() -> Task<void> {
        if (!paste)
            co_return;
        // A target that never fetches is logged and told to the user by the paste service.
        if (co_await paste->finishPaste(ticket, after))
            Log::info(Cat::helperWick, landedLine);
    });
}

void HelperWickCoordinator::restoreTargetAndSchedulePaste(quint64 session, quint64 ticket,
                                                          std::optional<TypedForm> typed) {
    if (session != m_session)
        return;
    holdCopiedConfirmation(false);
    hidePanelAndDimming();
    std::optional<ApplicationIdentity> target = m_appTracker.takeCapturedApp();
    if (target) {
        Log::debug(Cat::hotkey, QStringLiteral("Restoring target app for paste"),
                   {{QStringLiteral("app"), FrontmostAppTracker::displayName(*target)}});
        m_appTracker.activate(*target);
    }
    const QPointer<HelperWickCoordinator> self(this);
    m_c.scheduler.postAfter(PasteKeystrokeDelay, [self, session, target, ticket, typed] {
        if (!self)
            return;
        self->finishPaste(
            session, target, Duration::zero(),
            [self, ticket](Delivery delivery) {
                if (!self)
                    return;
                // The template stays on the clipboard, as a copy would leave it.
                self->landPaste(ticket, delivery, AfterPaste::keepOnClipboard,
                                QStringLiteral("Template pasted successfully into external app"));
                self->m_isHandlingSelection = false;
            },
            QStringLiteral("template"), typed);
    });
}

void HelperWickCoordinator::finishPaste(quint64 session, std::optional<ApplicationIdentity> target,
                                        Duration waited, std::function<void(Delivery)> done,
                                        const QString& what, std::optional<TypedForm> typed) {
    if (session != m_session)
        return;
    if (!target || !m_appTracker.isFrontmost(*target)) {
        if (target && waited < TargetConfirmWait) {
            const QPointer<HelperWickCoordinator> self(this);
            m_c.scheduler.postAfter(
                TargetConfirmPoll, [self, session, target, waited, done, what, typed] {
                    if (self)
                        self->finishPaste(session, target, waited + TargetConfirmPoll, done, what,
                                          typed);
                });
            return;
        }
        Log::warning(Cat::helperWick,
                     QStringLiteral("Target application is not in front — nothing pasted, the "
                                    "result stays on the clipboard"),
                     {{QStringLiteral("what"), what},
                      {QStringLiteral("target"), target ? FrontmostAppTracker::displayName(*target)
                                                        : QStringLiteral("none")}});
        tellPasteByHand(target);
        done(Delivery::none);
        return;
    }
    if (!pasteService) {
        done(Delivery::none);
        return;
    }
    const SoundFeedbackTool kind = what == QStringLiteral("template") ? helperWickFeedbackKind()
                                   : what == QStringLiteral("translation")
                                       ? translateFeedbackKind()
                                       : grammarFixFeedbackKind();
    if (typed && pasteService->canCommitText() && (!typed->rich || !pasteService->pastesByKey())) {
        // Typed into the field, which replaces its selection as typing does: no paste key, and
        // nothing the target must fetch from the clipboard.
        const QPointer<HelperWickCoordinator> self(this);
        spawn([self, paste = QPointer<PasteService>(pasteService), text = typed->text, kind, done,
               target, what]() -> Task<void> {
            const bool took = paste && co_await paste->commitText(text, kind);
            if (!self)
                co_return;
            if (!took) {
                Log::warning(Cat::helperWick,
                             QStringLiteral("The input method did not type the result — it "
                                            "stays on the clipboard"),
                             {{QStringLiteral("what"), what}});
                self->tellPasteByHand(target);
            }
            done(took ? Delivery::typed : Delivery::none);
        });
        return;
    }
    // An X11 program under XWayland reads a Wayland clipboard once the compositor's bridge has
    // taken it: the paste key waits for that.
    const QPointer<HelperWickCoordinator> self(this);
    spawn([self, paste = QPointer<PasteService>(pasteService), session, target, kind, done,
           what]() -> Task<void> {
        if (!paste)
            co_return;
        auto bridged = paste->waitForPasteSelection();
        co_await bridged;
        if (self)
            self->postPasteKey(session, target, kind, done, what);
    });
}

void HelperWickCoordinator::postPasteKey(quint64 session,
                                         const std::optional<ApplicationIdentity>& target,
                                         SoundFeedbackTool kind,
                                         const std::function<void(Delivery)>& done,
                                         const QString& what) {
    // A new opening while the bridge took the clipboard has the panel in front now.
    if (session != m_session || !pasteService)
        return;
    try {
        // A tool's result replaces the selection it was made from, also where a paste would go
        // beside it.
        if (what != QStringLiteral("template") && m_capturedRichText)
            pasteService->deleteSelectionBeforePaste(m_capturedRichText->plainText);
        pasteService->simulatePaste(kind);
        done(Delivery::pasted);
    } catch (const std::exception& error) {
        const QString message =
            what == QStringLiteral("template")
                ? QStringLiteral("Failed to simulate paste")
                : QStringLiteral("Failed to simulate paste for ") +
                      (what == QStringLiteral("translation") ? QStringLiteral("translation")
                                                             : QStringLiteral("grammar fix"));
        Log::error(Cat::helperWick, message, error,
                   {{QStringLiteral("error"), errorMessage(error)}});
        tellPasteByHand(target);
        done(Delivery::none);
    }
}

void HelperWickCoordinator::tellTerminalResultCopied(const ApplicationIdentity& terminal) {
    const QString key =
        pasteService ? pasteService->offerForPasteByHand(terminal)
                     : KnownApplications::pasteKeyName(KnownApplications::pasteKeyFor(terminal));
    if (tellUser)
        tellUser(QStringLiteral("A terminal can't replace its selection: the result is copied. "
                                "Press %1 to paste it.")
                     .arg(key));
}

void HelperWickCoordinator::tellPasteByHand(const std::optional<ApplicationIdentity>& app) {
    if (pasteService)
        pasteService->offerForPasteByHand(app);
    if (showCopiedToast)
        showCopiedToast(app);
}

void HelperWickCoordinator::copyTemplateOnly(const std::shared_ptr<Template>& item, quint64 session,
                                             bool byHand) {
    if (!copyTemplate(item))
        return;
    if (auto store = m_viewModel ? m_viewModel->templateStore() : nullptr)
        store->recordTemplateUse(item, QStringLiteral("helperwick_copy"));
    trackTemplateChosen(item, QStringLiteral("copy_only"), m_appTracker.capturedApp());
    holdCopiedConfirmation(true);
    Log::info(Cat::helperWick, QStringLiteral("Template copied — showing confirmation"),
              {{QStringLiteral("title"), item->title()}});
    const QPointer<HelperWickCoordinator> self(this);
    m_c.scheduler.postAfter(CopyOnlyCloseDelay, [self, session, byHand] {
        if (self)
            self->finishTemplateCopy(session, byHand);
    });
}

void HelperWickCoordinator::holdCopiedConfirmation(bool shown) {
    if (m_panel)
        m_panel->setPreventDismiss(shown);
    if (m_viewModel)
        m_viewModel->setShowCopiedConfirmation(shown);
}

void HelperWickCoordinator::finishTemplateCopy(quint64 session, bool byHand) {
    if (session != m_session)
        return;
    holdCopiedConfirmation(false);
    hidePanelAndDimming();
    m_isHandlingSelection = false;
    const std::optional<ApplicationIdentity> target = m_appTracker.capturedApp();
    m_appTracker.restorePreviousApp();
    if (byHand)
        tellPasteByHand(target);
}

// --- Tools: fix grammar and translate.

bool HelperWickCoordinator::cancelTool() {
    ++m_toolRequest;
    const bool pending = std::exchange(m_toolResultPending, false);
    return std::exchange(m_toolInFlight, false) || pending;
}

AttributedText HelperWickCoordinator::capturedInput() const {
    if (m_capturedRichText) {
        if (m_capturedRichText->attributedString)
            return *m_capturedRichText->attributedString;
        if (m_capturedRichText->rtfData && m_c.readRtf) {
            if (auto text = m_c.readRtf(*m_capturedRichText->rtfData))
                return *text;
        }
        return AttributedText(m_capturedRichText->plainText);
    }
    return AttributedText(m_viewModel ? m_viewModel->capturedText().value_or(QString())
                                      : QString());
}

void HelperWickCoordinator::watchActiveTool() {
    if (m_watchedViewModel == m_viewModel)
        return;
    m_watchedViewModel = m_viewModel;
    m_activeToolWatch = QPropertyNotifier();
    if (!m_viewModel)
        return;
    m_activeToolWatch = m_viewModel->bindableActiveTool().addNotifier([this] {
        if (!m_toolInFlight && !m_toolResultPending)
            return;
        Log::info(Cat::helperWick, QStringLiteral("Tool left — its run is cancelled"));
        cancelTool();
        if (m_panel)
            m_panel->setPreventDismiss(false);
        m_isHandlingSelection = false;
    });
}

void HelperWickCoordinator::fixGrammar() {
    watchActiveTool();
    FixGrammarState* state = m_viewModel ? m_viewModel->fixGrammarState() : nullptr;
    if (!state) {
        Log::warning(Cat::helperWick,
                     QStringLiteral("Fix Grammar state not initialized — ignoring request"));
        return;
    }
    const QString text = m_viewModel->capturedText().value_or(QString());
    if (text.isEmpty()) {
        Log::warning(Cat::helperWick, QStringLiteral("No captured text for grammar fix"));
        state->setFailed(QStringLiteral("No text captured"));
        return;
    }
    if (!grammarFix) {
        Log::error(Cat::helperWick,
                   QStringLiteral("AIService not configured — cannot fix grammar"));
        state->setFailed(QStringLiteral("AI service not available"));
        return;
    }
    cancelTool();
    state->setProcessing();
    if (m_panel)
        m_panel->setPreventDismiss(true);
    m_isHandlingSelection = true;
    m_toolInFlight = true;
    const quint64 request = m_toolRequest;
    m_toolStartedAt = m_c.scheduler.now();
    const bool hadRichBody = m_viewModel->capturedRichBody().has_value();
    if (analyticsService) {
        analyticsService->track(AnalyticsEvent(
            analytics::fixGrammarStarted{.inputLength = text.size(),
                                         .hadRichBody = hadRichBody,
                                         .featureName = QStringLiteral("fixGrammar")}));
    }
    Log::info(Cat::helperWick, QStringLiteral("Starting AI grammar fix"),
              {{QStringLiteral("textLength"), QString::number(text.size())}});
    const QPointer<HelperWickCoordinator> self(this);
    const GrammarFix fix = grammarFix;
    const AttributedText input = capturedInput();
    spawn([self, fix, input, request, hadRichBody, inputLength = text.size()]() -> Task<void> {
        std::optional<AttributedText> result;
        QString failure;
        QString failureType;
        try {
            result = co_await fix(input);
        } catch (const std::exception& error) {
            failure = errorMessage(error);
            failureType = errorType(error);
            Log::error(Cat::helperWick, QStringLiteral("Grammar fix failed"), error,
                       {{QStringLiteral("error"), failure}});
        }
        if (!self || self->m_toolRequest != request) {
            Log::info(Cat::helperWick, QStringLiteral("Grammar fix answer dropped — the request "
                                                      "was cancelled"));
            co_return;
        }
        const qint64 duration = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    self->m_c.scheduler.now() - *self->m_toolStartedAt)
                                    .count();
        if (!result) {
            if (self->analyticsService) {
                self->analyticsService->track(AnalyticsEvent(
                    analytics::fixGrammarFailed{.errorType = failureType, .durationMs = duration}));
            }
            self->toolFailed(ToolKind::grammarFix, failure);
            co_return;
        }
        const QString plain = result->string();
        if (self->analyticsService) {
            self->analyticsService->track(AnalyticsEvent(
                analytics::fixGrammarCompleted{.durationMs = duration,
                                               .inputLength = inputLength,
                                               .resultLength = plain.size(),
                                               .hadRichBody = hadRichBody,
                                               .preservedRichBody = hadRichBody,
                                               .featureName = QStringLiteral("fixGrammar")}));
        }
        Log::info(Cat::helperWick, QStringLiteral("Grammar fix completed"),
                  {{QStringLiteral("resultLength"), QString::number(plain.size())}});
        self->toolSucceeded(ToolKind::grammarFix, std::move(*result), plain);
    });
}

void HelperWickCoordinator::translateSelection(const TranslationLanguage& language) {
    watchActiveTool();
    const QString text = m_viewModel ? m_viewModel->capturedText().value_or(QString()) : QString();
    if (text.isEmpty()) {
        Log::warning(Cat::helperWick, QStringLiteral("No captured text for translation"));
        if (m_viewModel)
            m_viewModel->setToolStatus(
                HelperWickToolStatus::failed(QStringLiteral("No text captured")));
        return;
    }
    if (!translation) {
        Log::error(Cat::helperWick, QStringLiteral("AIService not configured — cannot translate"));
        m_viewModel->setToolStatus(
            HelperWickToolStatus::failed(QStringLiteral("AI service not available")));
        return;
    }
    // A second pick replaces the first: only the latest request's answer is used.
    cancelTool();
    m_viewModel->setTranslatingLanguage(language);
    m_viewModel->setToolStatus(HelperWickToolStatus::translating());
    if (m_panel)
        m_panel->setPreventDismiss(true);
    m_isHandlingSelection = true;
    m_toolInFlight = true;
    const quint64 request = m_toolRequest;
    m_toolStartedAt = m_c.scheduler.now();
    if (analyticsService) {
        analyticsService->track(AnalyticsEvent(
            analytics::translationStarted{.targetLanguage = language.name,
                                          .textLength = text.size(),
                                          .translationMethod = QStringLiteral("ai"),
                                          .context = QStringLiteral("helperwick"),
                                          .featureName = QStringLiteral("translate")}));
    }
    Log::info(Cat::helperWick, QStringLiteral("Starting AI translation"),
              {{QStringLiteral("language"), language.name},
               {QStringLiteral("textLength"), QString::number(text.size())}});
    const QPointer<HelperWickCoordinator> self(this);
    const Translation translate = translation;
    const AttributedText source = capturedInput();
    spawn([self, translate, source, request, name = language.name]() -> Task<void> {
        std::optional<TranslationResult> result;
        QString failure;
        QString failureType;
        if (source.string().trimmed().isEmpty()) {
            // Nothing to send: a capture can carry plain text while its rich text is empty.
            Log::warning(Cat::helperWick,
                         QStringLiteral("No translatable content in captured text"));
            failure = QStringLiteral("No translatable content found");
            failureType = QStringLiteral("EmptySource");
        } else {
            try {
                result = co_await translate(source, name);
            } catch (const std::exception& error) {
                failure = errorMessage(error);
                failureType = errorType(error);
            }
        }
        if (!self || self->m_toolRequest != request) {
            Log::info(Cat::helperWick,
                      QStringLiteral("Translation answer dropped — the request was cancelled"));
            co_return;
        }
        if (!result) {
            Log::error(Cat::helperWick, QStringLiteral("Translation failed"),
                       {{QStringLiteral("error"), failure}});
            if (self->analyticsService) {
                self->analyticsService->track(AnalyticsEvent(
                    analytics::translationFailed{.errorType = failureType,
                                                 .targetLanguage = name,
                                                 .translationMethod = QStringLiteral("ai")}));
            }
            self->toolFailed(ToolKind::translate, failure);
            co_return;
        }
        Log::info(Cat::helperWick, QStringLiteral("Translation completed"),
                  {{QStringLiteral("hasRTF"), boolText(result->rtfData.has_value())},
                   {QStringLiteral("plainTextLength"), QString::number(result->plainText.size())}});
        if (self->analyticsService) {
            self->analyticsService->track(AnalyticsEvent(analytics::translationCompleted{
                .targetLanguage = name,
                .durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  self->m_c.scheduler.now() - *self->m_toolStartedAt)
                                  .count(),
                .translationMethod = QStringLiteral("ai"),
                .resultLength = result->plainText.size(),
                .context = QStringLiteral("helperwick"),
                .featureName = QStringLiteral("translate")}));
        }
        self->toolSucceeded(ToolKind::translate, result->attributedString, result->plainText);
    });
}

bool HelperWickCoordinator::toolCopiesOnly(ToolKind kind) const {
    const QString key = kind == ToolKind::grammarFix ? QStringLiteral("grammarFixPasteBehavior")
                                                     : QStringLiteral("translationPasteBehavior");
    return m_c.defaults.stringValue(key) == QStringLiteral("copy_only");
}

void HelperWickCoordinator::toolFailed(ToolKind kind, const QString& message) {
    m_toolInFlight = false;
    if (m_viewModel) {
        if (kind == ToolKind::grammarFix) {
            if (FixGrammarState* state = m_viewModel->fixGrammarState())
                state->setFailed(message);
        } else {
            m_viewModel->setToolStatus(HelperWickToolStatus::failed(message));
        }
    }
    if (m_panel)
        m_panel->setPreventDismiss(false);
    m_isHandlingSelection = false;
}

void HelperWickCoordinator::showCopyFailure(ToolKind kind) {
    if (m_viewModel) {
        if (kind == ToolKind::grammarFix) {
            if (FixGrammarState* state = m_viewModel->fixGrammarState())
                state->setFailed(CopyFailedMessage);
        } else {
            m_viewModel->setToolStatus(HelperWickToolStatus::failed(CopyFailedMessage));
        }
    }
    if (m_panel)
        m_panel->setPreventDismiss(false);
    m_isHandlingSelection = false;
}

void HelperWickCoordinator::toolSucceeded(ToolKind kind, AttributedText result, QString plainText) {
    m_toolInFlight = false;
    const ToolEnd end{kind, std::move(result), std::move(plainText)};
    const quint64 session = m_session;
    if (kind == ToolKind::translate)
        Log::debug(
            Cat::helperWick, QStringLiteral("Translation paste behavior"),
            {{QStringLiteral("mode"), toolCopiesOnly(kind) ? QStringLiteral("copy_only")
                                                           : QStringLiteral("auto_replace")}});
    // Copy only: the result is on the clipboard before the screen says so, or the screen says
    // it could not be. A terminal cannot replace a selection (a paste goes in at its prompt, after
    // whatever is typed there): its result is copied, to paste where the user wants it.
    const std::optional<ApplicationIdentity>& target = m_appTracker.capturedApp();
    const bool terminal = target && KnownApplications::isTerminal(*target);
    if (toolCopiesOnly(kind) || terminal) {
        copyToolResult(end, session, terminal && !toolCopiesOnly(kind));
        return;
    }
    if (!pasteService) {
        Log::error(Cat::helperWick, QStringLiteral("PasteService not configured — cannot paste"));
        showCopyFailure(kind);
        return;
    }
    if (m_viewModel) {
        if (kind == ToolKind::grammarFix) {
            if (FixGrammarState* state = m_viewModel->fixGrammarState())
                state->setCompleted(end.plainText);
        } else {
            m_viewModel->setToolStatus(HelperWickToolStatus::completed(end.plainText));
        }
    }
    const quint64 request = m_toolRequest;
    // Until it is pasted the answer can still be withdrawn: closing the panel or a new request
    // cancels it.
    m_toolResultPending = true;
    const QPointer<HelperWickCoordinator> self(this);
    m_c.scheduler.postAfter(ToolResultDelay, [self, end, request] {
        if (self)
            self->pasteToolResult(end, request);
    });
}

void HelperWickCoordinator::pasteToolResult(const ToolEnd& end, quint64 request) {
    if (request != m_toolRequest || !m_toolResultPending)
        return;
    m_toolResultPending = false;
    const quint64 session = m_session;
    const bool grammar = end.kind == ToolKind::grammarFix;
    // What the user had on the clipboard comes back once the target itself has read the result.
    const quint64 ticket = pasteService ? pasteService->beginPaste(m_appTracker.capturedApp()) : 0;
    if (!putToolResultOnClipboard(end, QStringLiteral("paste "),
                                  grammar
                                      ? QStringLiteral("Replacing selected text with grammar fix")
                                      : QStringLiteral("Replacing selected text with translation"),
                                  QStringLiteral("auto_replaced"))) {
        if (pasteService)
            pasteService->abandonPaste(ticket);
        showCopyFailure(end.kind);
        return;
    }
    holdPasteBack(ticket, AfterPaste::restoreClipboard);
    if (m_panel)
        m_panel->setPreventDismiss(false);
    hidePanelAndDimming();
    std::optional<ApplicationIdentity> target = m_appTracker.takeCapturedApp();
    if (target) {
        Log::debug(Cat::hotkey,
                   grammar ? QStringLiteral("Restoring target app for grammar paste")
                           : QStringLiteral("Restoring target app for translation paste"),
                   {{QStringLiteral("app"), FrontmostAppTracker::displayName(*target)}});
        m_appTracker.activate(*target);
    }
    const QPointer<HelperWickCoordinator> self(this);
    // A result made from a plain selection is plain: typed where the input method serves the
    // field.
    const TypedForm typed{end.plainText,
                          m_capturedRichText && m_capturedRichText->hasRichContent()};
    m_c.scheduler.postAfter(PasteKeystrokeDelay, [self, session, target, grammar, ticket, typed] {
        if (!self)
            return;
        self->finishPaste(
            session, target, Duration::zero(),
            [self, grammar, ticket](Delivery delivery) {
                if (!self)
                    return;
                if (delivery != Delivery::none && self->selectionReplaced)
                    self->selectionReplaced();
                self->landPaste(
                    ticket, delivery, AfterPaste::restoreClipboard,
                    grammar ? QStringLiteral("Grammar fix pasted successfully into external app")
                            : QStringLiteral("Translation pasted successfully into external app"));
                self->m_isHandlingSelection = false;
            },
            grammar ? QStringLiteral("grammar") : QStringLiteral("translation"), typed);
    });
}

bool HelperWickCoordinator::putToolResultOnClipboard(const ToolEnd& end, const QString& verb,
                                                     const QString& logLine,
                                                     const QString& output) {
    const bool grammar = end.kind == ToolKind::grammarFix;
    const QString what = grammar ? QStringLiteral("grammar fix") : QStringLiteral("translation");
    const auto giveUp = [this] {
        if (m_panel)
            m_panel->setPreventDismiss(false);
        m_isHandlingSelection = false;
        return false;
    };
    if (!pasteService) {
        Log::error(Cat::helperWick,
                   QStringLiteral("PasteService not configured — cannot ") + verb + what);
        return giveUp();
    }
    Log::info(Cat::helperWick, logLine,
              {{QStringLiteral("length"), QString::number(end.plainText.size())}});
    try {
        pasteService->copyRichText(end.text);
    } catch (const std::exception& error) {
        Log::error(Cat::helperWick,
                   QStringLiteral("Failed to copy ") + what + QStringLiteral(" to clipboard"),
                   error, {{QStringLiteral("error"), errorMessage(error)}});
        return giveUp();
    }
    if (analyticsService) {
        analyticsService->track(AnalyticsEvent(analytics::helperWickToolResult{
            .toolType = grammar ? QStringLiteral("fix_grammar") : QStringLiteral("translate"),
            .output = output,
            .resultLength = end.plainText.size(),
            .draftIndex = std::nullopt}));
    }
    return true;
}

void HelperWickCoordinator::copyToolResult(const ToolEnd& end, quint64 session, bool intoTerminal) {
    const bool grammar = end.kind == ToolKind::grammarFix;
    const QString logLine =
        intoTerminal ? (grammar ? QStringLiteral("Copying grammar fix to clipboard (a terminal "
                                                 "cannot replace its selection)")
                                : QStringLiteral("Copying translation to clipboard (a terminal "
                                                 "cannot replace its selection)"))
        : grammar    ? QStringLiteral("Copying grammar fix to clipboard (copy-only mode)")
                     : QStringLiteral("Copying translation to clipboard (copy-only mode)");
    if (!putToolResultOnClipboard(end, QStringLiteral("copy "), logLine,
                                  QStringLiteral("copy_only"))) {
        showCopyFailure(end.kind);
        return;
    }
    if (m_viewModel) {
        if (grammar) {
            if (FixGrammarState* state = m_viewModel->fixGrammarState())
                state->setCompleted(end.plainText);
        } else {
            m_viewModel->setToolStatus(HelperWickToolStatus::completed(end.plainText));
        }
    }
    if (m_c.playFeedback)
        m_c.playFeedback(grammar ? grammarFixFeedbackKind() : translateFeedbackKind());
    const QPointer<HelperWickCoordinator> self(this);
    m_c.scheduler.postAfter(CopyOnlyCloseDelay, [self, session, grammar, intoTerminal] {
        if (!self || session != self->m_session)
            return;
        if (self->m_panel)
            self->m_panel->setPreventDismiss(false);
        self->hidePanelAndDimming();
        const std::optional<ApplicationIdentity> target = self->m_appTracker.capturedApp();
        self->m_appTracker.restorePreviousApp();
        self->m_isHandlingSelection = false;
        if (intoTerminal && target)
            self->tellTerminalResultCopied(*target);
        Log::info(Cat::helperWick,
                  grammar ? QStringLiteral("Grammar fix copied to clipboard (copy-only "
                                           "mode)")
                          : QStringLiteral("Translation copied to clipboard (copy-only "
                                           "mode)"));
    });
}

} // namespace penwick
