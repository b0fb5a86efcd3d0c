#pragma once

#include "crossapp/PasteService.h"
#include "crossapp/TextCaptureService.h"
#include "foundation/CancellationToken.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "helper/FrontmostAppTracker.h"
#include "helper/HelperWickViewModel.h"
#include "kit/core/FloatingPanelController.h"
#include "platform/pasteboard/Pasteboard.h"
#include "translation/MarkerText.h"
#include "translation/TranslationLanguage.h"

#include <QObject>
#include <QPointer>
#include <QPropertyNotifier>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class ActivationTracker;
class DraftReplyProcessor;
class AnalyticsService;
class FrontmostApplicationSource;
class NotificationCenter;
class PasteService;
class PWHotkeyManager;
class Template;
class UserDefaults;
enum class SoundFeedbackTool;

// The controller of the helper panel: the floating window the user opens over any application
// with the global hotkey or the tray icon. On each opening it remembers the window that was in
// front, takes the text selected there, resets the panel's view model with that text and shows
// the panel, which takes the keyboard focus for its session. A chosen template or a tool's result
// goes back into the remembered window; every dismissal gives the focus back to it.
//
// What goes back is pasted only into that window, once it is confirmed in front again: with no
// remembered window, or one that did not come back, the result stays on the clipboard (copy
// only), so a paste never lands in whatever else happens to be in front.
//
// The panel shows at once, over its templates: the selection is captured meanwhile (never by a
// key posted into this program's own windows) and, when it comes while the panel is still as it
// opened, moves the panel to its tools. A capture that comes late, or for an earlier opening, is
// dropped. Delayed steps (the paste-back timeline, the copy-only close) belong to the session
// that started them and do nothing once another has begun. Closing the panel or asking a tool again
// cancels the tool's request; a late answer is dropped.
//
// Main thread only. Every callback handed out holds the coordinator weakly.
class HelperWickCoordinator : public QObject {
    Q_OBJECT
public:
    static inline const QString DidShowNotification =
        QStringLiteral("com.vantu.penwick.helperWickDidShow");
    static inline const QString DidDismissNotification =
        QStringLiteral("com.vantu.penwick.helperWickDidDismiss");
    static inline const QString OpenInEditorNotification =
        QStringLiteral("com.vantu.penwick.openInEditor");
    // Asks the main window for its settings, at the place the object names: a tab ("tools"), or
    // a tab and a section of it ("tools/aiProvider").
    static inline const QString OpenSettingsNotification =
        QStringLiteral("com.vantu.penwick.openSettings");
    static inline const QString QASampleText = QStringLiteral(
        "Thanks so much for reaching out — could you let me know your order number so I can look "
        "into this for you?");

    static constexpr double PanelTopFraction = 0.45;
    static constexpr Duration PasteRestoreDelay = std::chrono::milliseconds(350);
    static constexpr Duration PasteKeystrokeDelay = std::chrono::milliseconds(150);
    static constexpr Duration CopyOnlyCloseDelay = std::chrono::milliseconds(600);
    static constexpr Duration ToolResultDelay = std::chrono::milliseconds(500);
    // How long the paste waits at most, after its own delay, for the target to be confirmed in
    // front (a window manager under load can take a moment).
    static constexpr Duration TargetConfirmWait = std::chrono::milliseconds(300);
    static constexpr Duration TargetConfirmPoll = std::chrono::milliseconds(50);
    static inline const QString CopyFailedMessage =
        QStringLiteral("Couldn't copy the result. Try again.");
    // A second press of the hotkey sooner than this after the first is a double press.
    static constexpr Duration DoubleTapThreshold = std::chrono::milliseconds(300);

    // What the panel's views report.
    struct PanelCallbacks {
        std::function<void(const std::shared_ptr<Template>&)> onSelect;
        std::function<void(const TranslationLanguage&)> onTranslateLanguageSelected;
        std::function<void()> onFixGrammarRequested;
        std::function<void(const std::shared_ptr<Template>&)> onOpenInEditor;
        // No AI service is set up: the settings where one is chosen.
        std::function<void()> onOpenAISettings;
        // Reply to This: start (or retry) drafting; copy the draft at a position, true when it
        // reached the clipboard; leave the tool, cancelling the drafting.
        std::function<void()> onDraftReplyRequested;
        std::function<bool(int)> onDraftReplyCopy;
        std::function<void()> onDraftReplyCancel;
    };
    // A panel built for a view model: the object to delete with it and its controller.
    struct PanelParts {
        std::unique_ptr<QObject> owner;
        FloatingPanelController* controller = nullptr;
    };
    using PanelFactory = std::function<PanelParts(HelperWickViewModel&, const PanelCallbacks&)>;
    using ViewModelFactory = std::function<std::unique_ptr<HelperWickViewModel>()>;
    // Captures the selection of `front`, the application in front as the opening read it, with
    // the panel holding the keyboard focus (so no copy key may be posted).
    using CaptureFunction =
        std::function<Task<std::optional<CapturedText>>(std::optional<ApplicationIdentity> front)>;
    // The AI tools: the grammar fix of rich text, and the translation of rich text into a
    // language named in English. Both throw an Error carrying the user's sentence.
    using GrammarFix = std::function<Task<AttributedText>(AttributedText)>;
    using Translation = std::function<Task<TranslationResult>(AttributedText, QString)>;
    // Reply to This: a fresh drafting pipeline over the current workspace's templates and the AI
    // service, one per request; null when either is missing.
    using DraftReplyPipelineFactory = std::function<std::unique_ptr<DraftReplyProcessor>()>;

    struct Collaborators {
        FrontmostApplicationSource* windows = nullptr;
        qint64 ownProcessId = 0;
        Scheduler& scheduler;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        PanelFactory makePanel;
        DimmingWindow* dimming = nullptr;
        // Whether keys may be posted into other applications (X11 with XTEST).
        std::function<bool()> isTrusted;
        // Brings the main window to the front (the helper is switched off).
        std::function<void()> showMainWindow;
        // Reads RTF into rich text; none: RTF is not read.
        std::function<std::optional<AttributedText>(const QByteArray&)> readRtf;
        // Plays a tool's copy sound (when its preference allows); none: silent.
        std::function<void(SoundFeedbackTool)> playFeedback;
    };

    HelperWickCoordinator(Collaborators collaborators, PWHotkeyManager* hotkeyManager,
                          QObject* parent = nullptr);
    ~HelperWickCoordinator() override;

    // --- Wiring by the shell.
    PasteService* pasteService = nullptr;
    CaptureFunction textCapture;
    // A tool's result was pasted over the captured selection, which is gone from the target now.
    std::function<void()> selectionReplaced;
    GrammarFix grammarFix;
    Translation translation;
    DraftReplyPipelineFactory makeDraftReplyProcessor;
    // Whether the user agreed to send text to the AI service; unset counts as no.
    std::function<bool()> hasAcceptedAIConsent;
    std::shared_ptr<AnalyticsService> analyticsService;
    ActivationTracker* activationTracker = nullptr;
    // Builds the view model when none is set (the current workspace's).
    ViewModelFactory makeViewModel;
    // Tells the user that what they chose is on the clipboard to paste by hand into `app` ("Copied!
    // Press Ctrl+V to paste", with that program's paste key): where the paste key could not be
    // posted into the application in front (no key posting here, as in a Wayland session, or
    // that application not found in front). None: nothing is shown.
    std::function<void(const std::optional<ApplicationIdentity>& app)> showCopiedToast;
    // Shows the user a one-line notice in the toast's place.
    std::function<void(const QString& notice)> tellUser;
    // A view model kept by the caller; replaces one built here.
    void setViewModel(HelperWickViewModel* model);
    // Forgets the view model and the panel built for it (a workspace change); the next opening
    // builds both again. A panel on screen stays until it goes away.
    void dropViewModel();
    HelperWickViewModel* viewModel() const { return m_viewModel; }

    // Run on a double press of the hotkey instead of a second toggle, with the application the
    // panel was opened over (none when unknown); the panel is gone by then, without handing the
    // focus back, since what runs takes it. None: every press toggles.
    std::function<void(std::optional<ApplicationIdentity>)> onDoubleTap;

    // --- Entries.
    // A press of the global hotkey: toggles the panel, or runs onDoubleTap on a double press.
    // `pressTime` is the display server's stamp on the press, where there is one.
    Task<void> hotkeyPressed(std::optional<quint32> pressTime = std::nullopt);
    void statusItemTapped();
    Task<void> toggle() { return toggle(std::nullopt); }
    Task<void> show() { return show(std::nullopt); }
    // `inputTime`: the display server's stamp on the input that asked (a hotkey's press).
    Task<void> toggle(std::optional<quint32> inputTime);
    Task<void> show(std::optional<quint32> inputTime);
    // Builds, unseen, the view model and the panel the next opening shows, so that the first
    // opening is as quick as any other. Nothing while the panel shows or opens.
    void prepare();
    void dismiss(const QString& reason);
    void stop();
    void handlePanelDismissed();
    void openInEditor(const std::shared_ptr<Template>& item);
    // Closes the panel and opens the main window's settings on the Tools tab, where an AI
    // provider is chosen.
    void openAISettings();
    // Brings the main window forward and posts `notification` with `object` for it.
    void handToMainWindow(const QString& notification, const QVariant& object);
    void handleTemplateSelected(const std::shared_ptr<Template>& item);
    void fixGrammar();
    void translateSelection(const TranslationLanguage& language);
    // Reply to This: drafts replies to the captured text into the view model's draft-reply
    // state. A new request replaces the running one.
    void replyToThis();
    // Fills the placeholders of the draft at `index` from the typed values and copies it as rich
    // text; the panel closes 0.6 s later. Returns whether the draft reached the clipboard (a
    // failed copy leaves the panel open).
    bool copyDraft(int index);
    // Leaving the tool or closing the panel: cancels the drafting, whose late answer is dropped,
    // and the pending close after a copy.
    void cancelDraftReply();
    bool isDraftingReply() const;

    // --- State.
    FrontmostAppTracker& appTracker() { return m_appTracker; }
    FloatingPanelController* panel() const { return m_panel; }
    const std::optional<CapturedText>& capturedRichText() const { return m_capturedRichText; }
    bool isHandlingSelection() const { return m_isHandlingSelection; }
    bool isShowing() const { return m_showing; }
    bool isCapturing() const { return m_capturing; }

private:
    enum class ToolKind { grammarFix, translate };
    struct ToolEnd {
        ToolKind kind;
        AttributedText text;
        QString plainText;
    };

    void createPanel();
    // Captures `front`'s selection (none: the window system cannot name the front) for opening
    // `session`, in the background.
    void captureSelection(quint64 session, std::optional<ApplicationIdentity> front);
    void selectionCaptured(quint64 session, std::optional<CapturedText> captured);
    // "HelperWick Opened", once an opening knows whether it has a selection.
    void trackOpened();
    // The view model, built when none is set; null when none can be built yet.
    HelperWickViewModel* ensureViewModel();
    void trackDismissed(const QString& method);
    qint64 sessionDurationMs() const;
    // Copy-only when set, else auto paste; `trusted` as read for this choice.
    void autoPasteTemplate(const std::shared_ptr<Template>& item, quint64 session);
    // `byHand`: copied because no paste could be posted, which the user is told at the end.
    void copyTemplateOnly(const std::shared_ptr<Template>& item, quint64 session,
                          bool byHand = false);
    bool copyTemplate(const std::shared_ptr<Template>& item);
    void trackTemplateChosen(const std::shared_ptr<Template>& item, const QString& method,
                             const std::optional<ApplicationIdentity>& target);
    // A result as the input method would type it: its plain text, and whether that loses
    // formatting the paste key would carry.
    struct TypedForm {
        QString text;
        bool rich = false;
    };
    // `typed`: the template as plain text.
    void restoreTargetAndSchedulePaste(quint64 session, quint64 ticket,
                                       std::optional<TypedForm> typed);
    // How a result reached the target: not at all, by the paste key, or typed by the input method.
    enum class Delivery { none, pasted, typed };
    // Ends paste `ticket`: pasted, waits for the target's fetch and logs `landedLine` when it
    // came; typed, logs it at once (nothing fetches the clipboard) and puts the clipboard as
    // `after` says; not delivered, leaves what was copied on the clipboard.
    void landPaste(quint64 ticket, Delivery delivery, AfterPaste after, const QString& landedLine);
    // Remembers the paste-back whose keystroke is still to come, and what a paste given up
    // leaves on the clipboard.
    void holdPasteBack(quint64 ticket, AfterPaste after);
    // A new opening overtakes a paste-back whose keystroke was not posted yet: nothing is
    // pasted and the clipboard is put right before the opening reads it.
    void giveUpPasteBack();
    // Posts the paste once `target` is confirmed in front; `waited` so far past the delay. Where
    // the input method serves the target's field, `typed` is typed there instead, with no paste
    // key: when it carries no formatting, or when the field takes no paste key (one the
    // compositor relays, which takes only plain text anyway).
    void finishPaste(quint64 session, std::optional<ApplicationIdentity> target, Duration waited,
                     std::function<void(Delivery)> done, const QString& what,
                     std::optional<TypedForm> typed = std::nullopt);
    // The paste key into `target`, unless a new opening came meanwhile.
    void postPasteKey(quint64 session, const std::optional<ApplicationIdentity>& target,
                      SoundFeedbackTool kind, const std::function<void(Delivery)>& done,
                      const QString& what);
    void finishTemplateCopy(quint64 session, bool byHand);
    // The result stays on the clipboard instead of being pasted: the user is told.
    void tellPasteByHand(const std::optional<ApplicationIdentity>& app);
    void tellTerminalResultCopied(const ApplicationIdentity& terminal);
    void hidePanelAndDimming();
    // Cancels the tool request in flight, if any; true when there was one.
    bool cancelTool();
    AttributedText capturedInput() const;
    void toolSucceeded(ToolKind kind, AttributedText result, QString plainText);
    void toolFailed(ToolKind kind, const QString& message);
    void pasteToolResult(const ToolEnd& end, quint64 request);
    // `intoTerminal`: copied because the terminal in front cannot replace its selection, which
    // the user is told with the terminal's paste key.
    void copyToolResult(const ToolEnd& end, quint64 session, bool intoTerminal = false);
    // Shows "Copied" on the panel and keeps it from closing meanwhile, or ends both.
    void holdCopiedConfirmation(bool shown);
    // Puts a tool's answer on the clipboard, logging `logLine` and counting it as `output`;
    // false, with the selection's handling ended, when there is no paste service or the copy
    // failed.
    bool putToolResultOnClipboard(const ToolEnd& end, const QString& verb, const QString& logLine,
                                  const QString& output);
    bool toolCopiesOnly(ToolKind kind) const;
    // The result could not be put on the clipboard: the tool's screen says so and the panel
    // stays, so the user can try again.
    void showCopyFailure(ToolKind kind);
    // Leaving the tool (Back, Escape, another tool) cancels its run: a late answer is dropped.
    void watchActiveTool();

    Collaborators m_c;
    QPointer<PWHotkeyManager> m_hotkeyManager;
    FrontmostAppTracker m_appTracker;
    QPointer<HelperWickViewModel> m_viewModel;
    std::unique_ptr<HelperWickViewModel> m_ownedViewModel;
    std::unique_ptr<QObject> m_panelOwner;
    // The panel stop() handed to the event loop to delete, until it is deleted.
    QPointer<QObject> m_stoppedPanel;
    QPointer<FloatingPanelController> m_panel;
    // The view model the panel was built for.
    QPointer<HelperWickViewModel> m_panelViewModel;
    std::optional<CapturedText> m_capturedRichText;
    bool m_isHandlingSelection = false;
    bool m_dismissTracked = false;
    bool m_showing = false;
    // The opening's capture is still under way.
    bool m_capturing = false;
    bool m_openedTracked = false;
    struct HotkeyPress {
        MonoTime handledAt;
        std::optional<quint32> stamp;
        bool isQuicklyFollowedBy(const HotkeyPress& next) const;
    };
    std::optional<HotkeyPress> m_lastHotkeyPress;
    std::optional<MonoTime> m_sessionOpenedAt;
    // Counts openings; delayed steps carry the one they belong to.
    quint64 m_session = 0;
    // The paste-back whose keystroke is still to come (0: none), and what giving it up leaves.
    quint64 m_pasteBackTicket = 0;
    AfterPaste m_pasteBackAfter = AfterPaste::keepOnClipboard;
    // Counts tool requests; an answer carrying an older one is dropped.
    quint64 m_toolRequest = 0;
    bool m_toolInFlight = false;
    // A tool's answer is shown and waits to be pasted back.
    bool m_toolResultPending = false;
    std::optional<MonoTime> m_toolStartedAt;
    QPointer<HelperWickViewModel> m_watchedViewModel;
    QPropertyNotifier m_activeToolWatch;
    // Reply to This: the latest request's pipeline (kept alive by its run as well), the
    // cancellation of its run, and the count the pending close after a copy must still match.
    std::shared_ptr<DraftReplyProcessor> m_draftReplyProcessor;
    std::unique_ptr<CancellationSource> m_draftReplyCancel;
    std::shared_ptr<bool> m_draftReplyRunning;
    quint64 m_draftReplyClose = 0;
};

} // namespace penwick
