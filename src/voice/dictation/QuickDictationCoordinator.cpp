#include "voice/dictation/QuickDictationCoordinator.h"
#include "foundation/Graphemes.h"

#include "ai/AIError.h"
#include "ai/AIService.h"
#include "ai/ReplyModeComposer.h"
#include "crossapp/PasteService.h"
#include "foundation/UserDefaults.h"
#include "foundation/WithTimeout.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "platform/text/PlainText.h"
#include "voice/AudioCaptureService.h"
#include "voice/dictation/ComposeRetry.h"
#include "voice/dictation/DictationAppTracker.h"
#include "voice/dictation/KeyDictationService.h"
#include "voice/dictation/TranscribeCoordinator.h"

#include <QTextBoundaryFinder>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::voice;

QString describe(const std::exception& error) {
    return LogError(error).description();
}

QString errorType(const std::exception& error) {
    if (const auto* ai = dynamic_cast<const AIError*>(&error))
        return ai->caseDescription();
    if (dynamic_cast<const TimeoutError*>(&error))
        return QStringLiteral("TimeoutError");
    if (dynamic_cast<const PasteError*>(&error))
        return QStringLiteral("PasteError");
    return QStringLiteral("Error");
}

QString interactionName(PWDictationActivationInteraction interaction) {
    return rawValue(interaction);
}

} // namespace

QuickDictationCoordinator::QuickDictationCoordinator(Collaborators c, QObject* parent)
    : QObject(parent), m_ai(c.aiService), m_capture(c.audioCaptureService),
      m_transcription(c.transcriptionService), m_paste(c.pasteService), m_appTracker(c.appTracker),
      m_scheduler(c.mainThread), m_defaults(c.defaults), m_keyService(c.keyService),
      m_escapeMonitor(c.escapeMonitor),
      m_makePanel(c.makePanel ? c.makePanel : HeadlessTranscribePanel::factory()),
      m_sources(std::move(c.composeSources)), m_isTrusted(std::move(c.isTrusted)),
      m_chunkFolder(c.chunkFolder),
      m_composer(std::make_unique<ReplyModeComposer>(c.aiService.generator(), c.mainThread)),
      m_sessionStart(c.mainThread.now()) {}

QuickDictationCoordinator::~QuickDictationCoordinator() {
    tearDown();
}

QString QuickDictationCoordinator::modeName() const {
    return m_state ? analyticsName(m_state->mode()) : QStringLiteral("as_spoken");
}

qint64 QuickDictationCoordinator::msSince(MonoTime start) const {
    return qint64(std::chrono::duration<double, std::milli>(m_scheduler.now() - start).count());
}

void QuickDictationCoordinator::setStatus(const TranscribeStatus& status) {
    if (m_state)
        m_state->setStatus(status);
}

// --- Sessions -----------------------------------------------------------------------------

void QuickDictationCoordinator::handleActivationKey(PWDictationActivationInteraction interaction) {
    if (!m_isActive) {
        Log::info(kCategory, QStringLiteral("QuickDictation: Activation key tapped — starting"));
        m_currentInteraction = interaction;
        m_appTracker.captureFrontmostApp();
        startSession();
        return;
    }
    if (m_state && m_state->status().is(TranscribeStatus::Kind::recording)) {
        Log::info(kCategory, QStringLiteral("QuickDictation: Activation key tapped — stopping"));
        m_state->stop(PWDictationStopMethod::activationKey);
        return;
    }
    Log::debug(kCategory,
               QStringLiteral("QuickDictation: Activation key tapped while not in .recording — "
                              "ignoring"),
               {{QStringLiteral("status"),
                 m_state ? m_state->status().description() : QStringLiteral("nil")}});
}

void QuickDictationCoordinator::startSession() {
    m_isActive = true;
    ++m_session;
    m_sessionStart = m_scheduler.now();
    m_replyRetryCount = 0;

    m_state = std::make_unique<TranscribeState>(m_scheduler);
    const PWTranscriptionMode mode = restoreTranscriptionMode(m_defaults);
    if (mode != m_state->mode())
        m_state->setMode(mode);

    m_coordinator = std::make_unique<TranscribeCoordinator>(TranscribeCoordinator::Collaborators{
        m_ai, m_capture, m_transcription, m_scheduler, m_defaults, m_chunkFolder});
    m_coordinator->analyticsService = analyticsService;
    m_coordinator->autoCopyOnStopped = true;
    QPointer<QuickDictationCoordinator> self(this);
    m_coordinator->onResult = [self](const QString& transcript) {
        if (self)
            self->handleResult(transcript);
    };
    m_coordinator->onDismiss = [self] {
        if (!self)
            return;
        Log::debug(kCategory, QStringLiteral("QuickDictation: handleDismiss"));
        self->handleDismiss();
    };

    if (analyticsService)
        analyticsService->track(analytics::dictationStarted{
            rawValue(Preferences::dictationActivationKey(m_defaults)),
            interactionName(m_currentInteraction), analyticsName(m_state->mode()),
            m_appTracker.capturedBundleId(),
            rawValue(Preferences::dictationPasteMode(m_defaults))});

    m_panel = m_makePanel(*m_state, m_appTracker.capturedApp());
    if (m_panel)
        m_panel->onDismiss = [self] {
            if (!self)
                return;
            Log::debug(kCategory, QStringLiteral("QuickDictation: handleDismiss"));
            self->handleDismiss();
        };

    m_coordinator->activate(m_state.get());
    m_state->setOnRetry([self] {
        if (self)
            self->retry();
    });
    if (m_panel)
        m_panel->showCentered(kPanelTopFraction);
    // The panel never takes the focus; the application in front keeps it.
    if (const auto& captured = m_appTracker.capturedApp())
        m_appTracker.activate(*captured);
    if (m_escapeMonitor)
        m_escapeMonitor->install([self] {
            if (!self || !self->m_state)
                return;
            // Escape is seen in every program: one pressed there must not throw away what a
            // failure keeps for Retry. Only the panel's Dismiss does.
            if (self->m_state->canRetry()) {
                Log::info(kCategory, QStringLiteral("QuickDictation: Escape ignored — a failure "
                                                    "keeps the dictation for Retry"));
                return;
            }
            self->m_state->cancel(PWDictationDismissMethod::escape);
        });
}

void QuickDictationCoordinator::endSession() {
    releaseSession();
    if (m_keyService)
        m_keyService->resetGestureState();
}

void QuickDictationCoordinator::releaseSession() {
    if (m_escapeMonitor)
        m_escapeMonitor->remove();
    if (m_replyTask) {
        m_replyTask->cancel();
        m_replyTask.reset();
    }
    if (m_coordinator)
        m_coordinator->deactivate();
    if (m_panel) {
        m_panel->orderOut();
        m_panel.reset();
    }
    m_state.reset();
    m_coordinator.reset();
    m_isActive = false;
}

void QuickDictationCoordinator::handleDismiss() {
    endSession();
}

void QuickDictationCoordinator::tearDown() {
    releaseSession();
}

void QuickDictationCoordinator::prewarmAudioEngine() {
    // Desktop sessions grant the microphone without asking (see MicrophonePermissionService).
    if (!m_capture.isPrewarmed())
        m_capture.prewarm();
    Log::debug(kCategory, QStringLiteral("QuickDictation: audio engine prewarmed"));
}

// --- Routing ------------------------------------------------------------------------------

void QuickDictationCoordinator::handleResult(const QString& transcript) {
    if (transcript.isEmpty()) {
        Log::warning(kCategory, QStringLiteral("QuickDictation: empty result — dismissing"));
        endSession();
        return;
    }
    if (m_state && m_state->mode() != PWTranscriptionMode::defaultMode) {
        const bool styled = m_state->mode() == PWTranscriptionMode::styled;
        m_state->setReplyTranscriptSnapshot(transcript);
        setStatus(TranscribeStatus::of(TranscribeStatus::Kind::composing));
        // The length only: what the user said never reaches the log.
        Log::info(kCategory, QStringLiteral("[1/3] Transcript"),
                  {{QStringLiteral("chars"), QString::number(graphemeCount(transcript))},
                   {QStringLiteral("mode"),
                    styled ? QStringLiteral("styled") : QStringLiteral("reply")}});
        startPipeline(styled, transcript);
        return;
    }
    Log::info(kCategory, QStringLiteral("===== As-Spoken pipeline ====="));
    Log::info(kCategory, QStringLiteral("[1/1] Transcript"),
              {{QStringLiteral("chars"), QString::number(graphemeCount(transcript))}});
    deliverPlainResult(transcript);
}

void QuickDictationCoordinator::startPipeline(bool styled, const QString& transcript) {
    if (m_replyTask)
        m_replyTask->cancel();
    m_replyTask = std::make_shared<CancellationSource>();
    const CancellationToken token = m_replyTask->token();
    QPointer<QuickDictationCoordinator> self(this);
    auto run = [self, styled, transcript, token]() -> Task<void> {
        if (!self)
            co_return;
        if (styled)
            co_await self->runStyledPipeline(transcript, token);
        else
            co_await self->runReplyPipeline(transcript, token);
    };
    spawn(std::move(run));
}

void QuickDictationCoordinator::retry() {
    if (!m_state || !m_state->status().is(TranscribeStatus::Kind::failed))
        return;
    const std::optional<QString> snapshot = m_state->replyTranscriptSnapshot();
    if (snapshot && !snapshot->trimmed().isEmpty()) {
        retryWithTranscript(*snapshot);
        return;
    }
    if (m_coordinator && m_coordinator->hasKeptRecording()) {
        m_coordinator->retryTranscription();
        return;
    }
    Log::warning(kCategory, QStringLiteral("Retry requested but neither a transcript nor a "
                                           "recording is kept"));
}

void QuickDictationCoordinator::retryWithTranscript(const QString& transcript) {
    // The mode shown now decides, not the one that failed: switched to As-Spoken, the
    // transcript itself is delivered.
    const PWTranscriptionMode mode = m_state->mode();
    if (mode == PWTranscriptionMode::defaultMode) {
        Log::info(kCategory, QStringLiteral("Retry — delivering the kept transcript as spoken"),
                  {{QStringLiteral("chars"), QString::number(graphemeCount(transcript))}});
        setStatus(TranscribeStatus::of(TranscribeStatus::Kind::copied));
        deliverPlainResult(transcript);
        return;
    }
    Log::info(kCategory,
              QStringLiteral("Reply Mode retry — re-running compose against saved transcript"),
              {{QStringLiteral("chars"), QString::number(graphemeCount(transcript))}});
    ++m_replyRetryCount;
    setStatus(TranscribeStatus::of(TranscribeStatus::Kind::composing));
    startPipeline(mode == PWTranscriptionMode::styled, transcript);
}

// --- Reply Mode ---------------------------------------------------------------------------

Task<void> QuickDictationCoordinator::runReplyPipeline(QString transcript,
                                                       CancellationToken token) {
    QPointer<QuickDictationCoordinator> self(this);
    const MonoTime start = m_scheduler.now();
    if (!m_sources.replyCandidates) {
        Log::warning(kCategory, QStringLiteral("Reply Mode: no model context — surfacing failure"));
        setStatus(TranscribeStatus::failed(
            QStringLiteral("Reply Mode is unavailable. Please try again.")));
        co_return;
    }
    Log::info(kCategory, QStringLiteral("===== Reply Mode START — app=") +
                             m_appTracker.capturedBundleId().value_or(QStringLiteral("nil")) +
                             QStringLiteral(" chars=") +
                             QString::number(graphemeCount(transcript)) + QStringLiteral(" ====="));
    setStatus(TranscribeStatus::of(TranscribeStatus::Kind::retrieving));

    QString phase = QStringLiteral("retrieval");
    std::exception_ptr failure;
    std::optional<ReplyCandidates> found;
    ReplyModeComposer::RichReply reply;
    QString language;
    try {
        auto retrieve = m_sources.replyCandidates;
        found = co_await retrieve(transcript);
        if (!self)
            co_return;
        token.throwIfCancelled();
        if (found) {
            Log::info(
                kCategory, QStringLiteral("[2/3] Retrieved candidates"),
                {{QStringLiteral("count"), QString::number(found->candidates.size())},
                 {QStringLiteral("languageCode"),
                  found->languageCode.value_or(QStringLiteral("nil"))},
                 {QStringLiteral("confidence"), QString::asprintf("%.3f", found->confidence)}});
            int number = 0;
            // The user's templates are named by their sizes: titles and texts stay off the log.
            for (const ReplyCandidate& candidate : found->candidates) {
                Log::info(kCategory, QStringLiteral("  • candidate #") + QString::number(++number),
                          {{QStringLiteral("titleLength"), QString::number(candidate.title.size())},
                           {QStringLiteral("sourceLanguage"),
                            candidate.sourceLanguage.value_or(QStringLiteral("nil"))},
                           {QStringLiteral("bodyLength"), QString::number(candidate.body.size())}});
            }
            std::optional<QString> code = found->languageCode;
            if (!code && m_sources.detectLanguage)
                code = m_sources.detectLanguage(transcript);
            language = code.value_or(QStringLiteral("en"));
            Log::info(kCategory, QStringLiteral("  Language resolved"),
                      {{QStringLiteral("language"), language}});
            setStatus(TranscribeStatus::of(TranscribeStatus::Kind::composing));
            phase = QStringLiteral("composition");
            if (found->candidates.isEmpty())
                Log::info(kCategory, QStringLiteral("  No template candidates — composing with "
                                                    "empty templates input"));
            Log::info(kCategory, QStringLiteral("  → Composing reply"),
                      {{QStringLiteral("templateCandidates"),
                        QString::number(found->candidates.size())}});
            ReplyModeComposer* composer = m_composer.get();
            const QList<ReplyCandidate> candidates = found->candidates;
            QPointer<AIService> ai(&m_ai);
            Scheduler* scheduler = &m_scheduler;
            auto attempt =
                [composer, transcript, candidates, language, ai,
                 scheduler](CancellationToken attemptToken) -> Task<ReplyModeComposer::RichReply> {
                // The AI service refuses a request that follows the transcription too closely.
                co_await waitForRequestSpacing(*scheduler,
                                               ai ? ai->lastRequestTime() : std::nullopt,
                                               AIService::kRateLimitInterval, attemptToken);
                co_return co_await composer->composeRichReply(transcript, candidates, language,
                                                              AttributedText());
            };
            reply = co_await composeWithRetry(m_scheduler, attempt, token);
            if (!self)
                co_return;
            token.throwIfCancelled();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure && !found) {
        Log::warning(kCategory, QStringLiteral("Reply Mode: no model context — surfacing failure"));
        setStatus(TranscribeStatus::failed(
            QStringLiteral("Reply Mode is unavailable. Please try again.")));
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancelledError&) {
            Log::info(kCategory, QStringLiteral("Reply Mode pipeline cancelled"));
        } catch (const AIError& error) {
            if (error.kind() == AIError::Kind::cancelled) {
                Log::info(kCategory, QStringLiteral("Reply Mode pipeline cancelled via AIError"));
            } else {
                Log::error(kCategory, QStringLiteral("Reply Mode pipeline failed"), LogError(error),
                           {{QStringLiteral("error"), describe(error)}});
                if (analyticsService)
                    analyticsService->track(analytics::dictationFailed{
                        QStringLiteral("reply"), phase, errorType(error), msSince(m_sessionStart)});
                const QString message = error.userMessage();
                setStatus(TranscribeStatus::failed(
                    message.isEmpty() ? QStringLiteral("Reply Mode failed. Please try again.")
                                      : message));
            }
        } catch (const std::exception& error) {
            Log::error(kCategory, QStringLiteral("Reply Mode pipeline failed"), LogError(error),
                       {{QStringLiteral("error"), describe(error)}});
            if (analyticsService)
                analyticsService->track(analytics::dictationFailed{
                    QStringLiteral("reply"), phase, errorType(error), msSince(m_sessionStart)});
            setStatus(TranscribeStatus::failed(
                dynamic_cast<const TimeoutError*>(&error)
                    ? QStringLiteral("Reply Mode took too long. Please try again.")
                    : QStringLiteral("Reply Mode failed. Please try again.")));
        }
        co_return;
    }
    const QString plain = PlainText::of(reply.attributed);
    Log::info(kCategory, QStringLiteral("[3/3] Composed reply"),
              {{QStringLiteral("chars"), QString::number(graphemeCount(plain))},
               {QStringLiteral("richLength"), QString::number(reply.attributed.length())}});
    Log::info(kCategory, QStringLiteral("===== Reply Mode pipeline complete ====="));
    if (analyticsService)
        analyticsService->track(analytics::dictationReplyComposed{
            graphemeCount(transcript), graphemeCount(plain), found->candidates.size(),
            !found->candidates.isEmpty(), language, msSince(start), m_replyRetryCount});
    setStatus(TranscribeStatus::stopped(plain));
    deliverRichResult(reply.attributed, plain);
}

// --- Styled Mode --------------------------------------------------------------------------

Task<void> QuickDictationCoordinator::runStyledPipeline(QString transcript,
                                                        CancellationToken token) {
    QPointer<QuickDictationCoordinator> self(this);
    const MonoTime start = m_scheduler.now();
    const auto unavailable = [this] {
        Log::warning(kCategory,
                     QStringLiteral("Styled Mode: no model context — surfacing failure"));
        setStatus(TranscribeStatus::failed(
            QStringLiteral("Styled mode is unavailable. Please try again.")));
    };
    const auto guidance = [this] {
        Log::warning(kCategory, QStringLiteral("Styled Mode: no writing style bound to this app — "
                                               "surfacing guidance"));
        setStatus(TranscribeStatus::failed(QStringLiteral(
            "No writing style is set for this app. Assign one in Settings → Styles.")));
    };
    if (!m_sources.styleSamples) {
        unavailable();
        co_return;
    }
    const std::optional<QString> channel = m_appTracker.capturedBundleId();
    Log::info(kCategory, QStringLiteral("===== Styled Mode START — app=") +
                             channel.value_or(QStringLiteral("nil")) + QStringLiteral(" chars=") +
                             QString::number(graphemeCount(transcript)) + QStringLiteral(" ====="));
    setStatus(TranscribeStatus::of(TranscribeStatus::Kind::retrieving));
    if (!channel) {
        Log::warning(kCategory, QStringLiteral("  ✗ Styles skipped — no captured source app "
                                               "(no application id was captured)"));
        guidance();
        co_return;
    }
    Log::info(kCategory, QStringLiteral("  → Fetching writing-style samples"),
              {{QStringLiteral("channel"), *channel},
               {QStringLiteral("intentChars"), QString::number(graphemeCount(transcript))}});
    std::optional<AttributedText> samples;
    std::exception_ptr failure;
    QString result;
    try {
        auto fetch = m_sources.styleSamples;
        samples = co_await fetch(*channel, transcript);
        if (!self)
            co_return;
        token.throwIfCancelled();
        if (samples && samples->length() > 0) {
            Log::info(kCategory, QStringLiteral("  ✓ Writing-style samples resolved"),
                      {{QStringLiteral("channel"), *channel},
                       {QStringLiteral("chars"), QString::number(samples->length())}});
            setStatus(TranscribeStatus::of(TranscribeStatus::Kind::composing));
            Log::info(kCategory, QStringLiteral("  → Styled compose"),
                      {{QStringLiteral("styleSampleChars"), QString::number(samples->length())}});
            ReplyModeComposer* composer = m_composer.get();
            const AttributedText styleSamples = *samples;
            QPointer<AIService> ai(&m_ai);
            Scheduler* scheduler = &m_scheduler;
            auto attempt = [composer, transcript, styleSamples, ai,
                            scheduler](CancellationToken attemptToken) -> Task<QString> {
                co_await waitForRequestSpacing(*scheduler,
                                               ai ? ai->lastRequestTime() : std::nullopt,
                                               AIService::kRateLimitInterval, attemptToken);
                co_return co_await composer->styledCompose(transcript, styleSamples);
            };
            result = co_await composeWithRetry(m_scheduler, attempt, token);
            if (!self)
                co_return;
            token.throwIfCancelled();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure && !samples) {
        unavailable();
        co_return;
    }
    if (!failure && samples->length() == 0) {
        Log::warning(kCategory, QStringLiteral("  ✗ bestSamplesAttributed returned EMPTY"),
                     {{QStringLiteral("channel"), *channel},
                      {QStringLiteral("hint"), QStringLiteral("no style bound to channel, no "
                                                              "embeddings yet, or all-empty "
                                                              "samples")}});
        guidance();
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancelledError&) {
            Log::info(kCategory, QStringLiteral("Styled Mode pipeline cancelled"));
        } catch (const std::exception& error) {
            const auto* ai = dynamic_cast<const AIError*>(&error);
            if (ai && ai->kind() == AIError::Kind::cancelled) {
                Log::info(kCategory, QStringLiteral("Styled Mode pipeline cancelled via AIError"));
            } else {
                Log::error(kCategory, QStringLiteral("Styled Mode pipeline failed"),
                           LogError(error), {{QStringLiteral("error"), describe(error)}});
                if (analyticsService)
                    analyticsService->track(analytics::dictationFailed{
                        QStringLiteral("styled"), QStringLiteral("composition"), errorType(error),
                        msSince(m_sessionStart)});
                setStatus(TranscribeStatus::failed(
                    dynamic_cast<const TimeoutError*>(&error)
                        ? QStringLiteral("Styled mode took too long. Please try again.")
                        : QStringLiteral("Styled mode failed. Please try again.")));
            }
        }
        co_return;
    }
    Log::info(kCategory, QStringLiteral("[3/3] Styled result"),
              {{QStringLiteral("chars"), QString::number(graphemeCount(result))}});
    Log::info(kCategory, QStringLiteral("===== Styled Mode pipeline complete ====="));
    if (analyticsService)
        analyticsService->track(analytics::dictationReplyComposed{graphemeCount(transcript),
                                                                  graphemeCount(result), 0, false,
                                                                  QString(), msSince(start), 0});
    setStatus(TranscribeStatus::stopped(result));
    deliverPlainResult(result);
}

// --- Delivery -----------------------------------------------------------------------------

void QuickDictationCoordinator::deliverPlainResult(const QString& text) {
    try {
        m_paste.copyPlainText(text);
    } catch (const std::exception& error) {
        Log::error(kCategory, QStringLiteral("QuickDictation: failed to copy result"),
                   LogError(error), {{QStringLiteral("error"), describe(error)}});
        endSession();
        return;
    }
    finishDelivery(graphemeCount(text), false);
}

void QuickDictationCoordinator::deliverRichResult(const AttributedText& text,
                                                  const QString& plainText) {
    try {
        m_paste.copyRichText(text);
    } catch (const std::exception& error) {
        Log::error(kCategory,
                   QStringLiteral("QuickDictation: failed to copy rich result, falling back to "
                                  "plain"),
                   LogError(error), {{QStringLiteral("error"), describe(error)}});
        deliverPlainResult(plainText);
        return;
    }
    finishDelivery(graphemeCount(plainText), true);
}

void QuickDictationCoordinator::finishDelivery(qsizetype resultLength, bool isRich) {
    const QString mode = modeName();
    const std::optional<QString> targetApp = m_appTracker.capturedBundleId();
    const qint64 totalMs = msSince(m_sessionStart);
    // Pasting needs somewhere to paste: with no application captured the text stays on the
    // clipboard rather than landing in whatever happens to be in front.
    const bool autoPaste =
        Preferences::dictationPasteMode(m_defaults) == PWDictationPasteMode::autoPaste &&
        (m_isTrusted ? m_isTrusted() : m_paste.canPasteIntoOtherApplications()) &&
        m_appTracker.capturedApp().has_value();
    const quint64 session = m_session;
    QPointer<QuickDictationCoordinator> self(this);
    auto completed = [self, mode, resultLength, isRich, targetApp, totalMs](const QString& output) {
        if (self && self->analyticsService)
            self->analyticsService->track(analytics::dictationCompleted{
                mode, output, resultLength, isRich, targetApp, totalMs});
    };
    m_scheduler.postAfter(seconds(kDismissDelay), [self, session, autoPaste, completed] {
        // Only for its own session: a session that was cancelled meanwhile, or a newer one,
        // is left alone, and nothing is pasted.
        if (!self || self->m_session != session || !self->m_isActive)
            return;
        self->endSession();
        if (!autoPaste) {
            self->m_appTracker.restorePreviousApp();
            Log::info(kCategory, QStringLiteral("QuickDictation: result copied to clipboard"));
            completed(QStringLiteral("clipboard"));
            self->prewarmAudioEngine();
            return;
        }
        if (std::optional<ApplicationIdentity> app = self->m_appTracker.takeCapturedApp()) {
            Log::debug(kCategory,
                       QStringLiteral("QuickDictation: restoring target app for auto-paste"),
                       {{QStringLiteral("app"),
                         app->wmClass.isEmpty() ? QStringLiteral("unknown") : app->wmClass}});
            self->m_appTracker.activate(*app);
        }
        self->m_scheduler.postAfter(seconds(kPasteDelay), [self, session, completed] {
            if (!self || self->m_session != session || self->m_isActive)
                return;
            // An X11 program under XWayland reads a Wayland clipboard once the compositor's
            // bridge has taken it: the paste key waits for that.
            spawn([self, session, completed]() -> Task<void> {
                auto bridged = self->m_paste.waitForPasteSelection();
                co_await bridged;
                if (self)
                    self->autoPaste(session, completed);
            });
        });
    });
}

void QuickDictationCoordinator::autoPaste(quint64 session,
                                          const std::function<void(const QString&)>& completed) {
    // A new session started meanwhile owns the keyboard now: do not paste into it.
    if (m_session != session || m_isActive)
        return;
    try {
        m_paste.simulatePaste(SoundFeedbackTool::dictation);
        Log::info(kCategory, QStringLiteral("QuickDictation: auto-pasted result"));
        completed(QStringLiteral("auto_pasted"));
    } catch (const std::exception& error) {
        Log::error(kCategory,
                   QStringLiteral("QuickDictation: auto-paste failed — text remains on "
                                  "clipboard"),
                   LogError(error), {{QStringLiteral("error"), describe(error)}});
        completed(QStringLiteral("paste_failed"));
    }
    prewarmAudioEngine();
}

} // namespace penwick
