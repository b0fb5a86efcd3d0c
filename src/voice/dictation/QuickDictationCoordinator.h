#pragma once

#include "ai/ReplyCandidates.h"
#include "foundation/CancellationToken.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/text/AttributedText.h"
#include "settings/Preferences.h"
#include "voice/dictation/DictationPanels.h"
#include "voice/dictation/TranscribeState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AIService;
class AnalyticsService;
class AudioCaptureService;
class DictationAppTracker;
class KeyDictationService;
class PasteService;
class ReplyModeComposer;
class TranscribeCoordinator;
class TranscribeState;
class UserDefaults;
class VoiceTranscriptionService;

// Where the Reply and Styled pipelines find their material. Each answers nothing when no
// workspace is open (the pipelines then say their mode is unavailable); an unset function counts
// as no workspace.
struct DictationComposeSources {
    // Up to five templates with a similarity of at least 0.55 to the transcript. Throws on a
    // failed retrieval.
    std::function<Task<std::optional<ReplyCandidates>>(QString transcript)> replyCandidates;
    // The samples of the style bound to `channel` that best fits the transcript, as one text;
    // empty when no style applies.
    std::function<Task<std::optional<AttributedText>>(QString channel, QString transcript)>
        styleSamples;
    // The dominant language of a text.
    std::function<std::optional<QString>(const QString&)> detectLanguage;
};

// The entry of quick dictation: each activation-key gesture in any application opens one session
// (remembering the application in front, showing the dictation panel, recording and transcribing
// through a TranscribeCoordinator) or stops its recording. The transcript goes out as spoken,
// rewritten as a reply built on the user's templates, or rewritten in the style bound to the
// application in front; the result is copied at once and, 0.4 s later, the session ends and, with
// auto-paste, Ctrl+V is posted to that application 0.15 s after it is brought back. Escape
// cancels a session. One coordinator for the program; main thread only; everything it hands out
// holds it weakly, and the delayed delivery steps act only for the session they belong to.
class QuickDictationCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr double kPanelTopFraction = 0.78;
    static constexpr double kDismissDelay = 0.4;
    static constexpr double kPasteDelay = 0.15;
    static constexpr double kComposeSimilarityFloor = 0.55;
    static constexpr int kComposeTopK = 5;

    struct Collaborators {
        AIService& aiService;
        AudioCaptureService& audioCaptureService;
        VoiceTranscriptionService& transcriptionService;
        PasteService& pasteService;
        DictationAppTracker& appTracker;
        Scheduler& mainThread;
        UserDefaults& defaults;
        // The key service, whose gesture state is reset with each session's end.
        KeyDictationService* keyService = nullptr;
        EscapeMonitor* escapeMonitor = nullptr;
        // The dictation screens' panel; a headless one when none.
        TranscribePanelFactory makePanel = {};
        DictationComposeSources composeSources = {};
        // Whether keys may be posted into other applications.
        std::function<bool()> isTrusted = {};
        // Where chunk files go; the per-user folder when empty.
        QString chunkFolder = {};
    };

    explicit QuickDictationCoordinator(Collaborators collaborators, QObject* parent = nullptr);
    ~QuickDictationCoordinator() override;

    AnalyticsService* analyticsService = nullptr;

    void handleActivationKey(PWDictationActivationInteraction interaction);
    void prewarmAudioEngine();
    void tearDown();
    void handleResult(const QString& transcript);
    void handleDismiss();
    // The panel's Retry after a failure: the kept transcript goes through the mode shown now, or
    // the kept recording is transcribed again.
    void retry();

    bool isActive() const { return m_isActive; }
    TranscribeState* state() const { return m_state.get(); }
    TranscribeCoordinator* transcribeCoordinator() const { return m_coordinator.get(); }
    TranscribePanel* panel() const { return m_panel.get(); }
    int replyRetryCount() const { return m_replyRetryCount; }

    // The delivery of a result (public for the pipelines' tests).
    void deliverPlainResult(const QString& text);
    void deliverRichResult(const AttributedText& text, const QString& plainText);

private:
    void startSession();
    void endSession();
    // What ending and tearing down share: the session's watchers, tasks and panel go.
    void releaseSession();
    void finishDelivery(qsizetype resultLength, bool isRich);
    // Posts the paste key for `session`'s result, unless a newer session started meanwhile;
    // `completed` counts the outcome.
    void autoPaste(quint64 session, const std::function<void(const QString&)>& completed);
    void startPipeline(bool styled, const QString& transcript);
    void retryWithTranscript(const QString& transcript);
    Task<void> runReplyPipeline(QString transcript, CancellationToken token);
    Task<void> runStyledPipeline(QString transcript, CancellationToken token);
    QString modeName() const;
    qint64 msSince(MonoTime start) const;
    void setStatus(const TranscribeStatus& status);

    AIService& m_ai;
    AudioCaptureService& m_capture;
    VoiceTranscriptionService& m_transcription;
    PasteService& m_paste;
    DictationAppTracker& m_appTracker;
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
    QPointer<KeyDictationService> m_keyService;
    EscapeMonitor* m_escapeMonitor;
    TranscribePanelFactory m_makePanel;
    DictationComposeSources m_sources;
    std::function<bool()> m_isTrusted;
    QString m_chunkFolder;
    std::unique_ptr<ReplyModeComposer> m_composer;

    std::unique_ptr<TranscribeState> m_state;
    std::unique_ptr<TranscribeCoordinator> m_coordinator;
    std::unique_ptr<TranscribePanel> m_panel;
    std::shared_ptr<CancellationSource> m_replyTask;
    PWDictationActivationInteraction m_currentInteraction = PWDictationActivationInteraction::tap;
    MonoTime m_sessionStart;
    // Counts sessions; delayed steps act only while theirs is the current one.
    quint64 m_session = 0;
    int m_replyRetryCount = 0;
    bool m_isActive = false;
};

} // namespace penwick
