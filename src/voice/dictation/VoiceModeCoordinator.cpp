#include "voice/dictation/VoiceModeCoordinator.h"

#include "crossapp/PasteService.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "model/VoiceModePreference.h"
#include "settings/ActivationTracker.h"
#include "voice/AudioCaptureService.h"
#include "voice/MicrophonePermissionService.h"
#include "voice/VoiceTranscriptionError.h"
#include "voice/VoiceTranscriptionService.h"
#include "voice/dictation/DictationAppTracker.h"
#include "voice/dictation/DictationTypes.h"

namespace penwick {

namespace {
constexpr auto kCategory = Log::Category::voice;
const QString kNoMicrophone =
    QStringLiteral("No microphone found. Please connect a microphone and try again.");
} // namespace

// --- State --------------------------------------------------------------------------------

void VoiceModeState::setCallbacks(std::function<void()> onStop, std::function<void()> onCancel,
                                  std::function<void(const QString&)> onDone,
                                  std::function<void()> onResume,
                                  std::function<void()> onOpenSettings) {
    m_onStop = std::move(onStop);
    m_onCancel = std::move(onCancel);
    m_onDone = std::move(onDone);
    m_onResume = std::move(onResume);
    m_onOpenSettings = std::move(onOpenSettings);
    Q_EMIT callbacksChanged();
}

void VoiceModeState::setOnRetry(std::function<void()> onRetry) {
    m_onRetry = std::move(onRetry);
    Q_EMIT callbacksChanged();
}

void VoiceModeState::retry() const {
    if (auto f = m_onRetry)
        f();
}

void VoiceModeState::stop() const {
    if (auto f = m_onStop)
        f();
}
void VoiceModeState::cancel() const {
    if (auto f = m_onCancel)
        f();
}
void VoiceModeState::done(const QString& text) const {
    if (auto f = m_onDone)
        f(text);
}
void VoiceModeState::resume() const {
    if (auto f = m_onResume)
        f();
}
void VoiceModeState::openSettings() const {
    if (auto f = m_onOpenSettings)
        f();
}

// --- Coordinator --------------------------------------------------------------------------

VoiceModeCoordinator::VoiceModeCoordinator(Collaborators c, QObject* parent)
    : QObject(parent), m_capture(c.audioCaptureService), m_transcription(c.transcriptionService),
      m_paste(c.pasteService), m_appTracker(c.appTracker), m_scheduler(c.mainThread),
      m_defaults(c.defaults), m_activationTracker(c.activationTracker),
      m_makePanel(std::move(c.makePanel)), m_dimming(c.dimming),
      m_micPermission(std::make_unique<MicrophonePermissionService>()),
      m_captureUpdateTimer(c.mainThread) {
    m_micPermission->refreshStatus();
}

VoiceModeCoordinator::~VoiceModeCoordinator() {
    if (m_isActive)
        cancel();
}

void VoiceModeCoordinator::activate(std::optional<ApplicationIdentity> returnTo) {
    if (m_isActive) {
        Log::warning(kCategory, QStringLiteral("Voice mode already active — ignoring"));
        return;
    }
    if (!voiceModeEnabledPreference(m_defaults)) {
        Log::info(kCategory, QStringLiteral("Voice mode disabled in settings"));
        return;
    }
    m_isActive = true;
    if (returnTo)
        m_appTracker.rememberApp(std::move(returnTo));
    else
        m_appTracker.captureFrontmostApp();
    m_defaults.setValue(kHasUsedVoiceDictationKey, true);
    Log::info(kCategory, QStringLiteral("Voice mode activating"));

    m_state = std::make_unique<VoiceModeState>();
    QPointer<VoiceModeCoordinator> self(this);
    m_state->setCallbacks(
        [self] {
            if (self)
                self->stop();
        },
        [self] {
            if (self)
                self->cancel();
        },
        [self](const QString& text) {
            if (self)
                self->finish(text);
        },
        [self] {
            if (self)
                self->resume();
        },
        [self] {
            if (self)
                self->m_micPermission->openSystemSettings();
        });
    m_state->setOnRetry([self] {
        if (self)
            self->retry();
    });

    // Said before anything is recorded: nothing the user says could become text.
    if (const QString problem = m_transcription.audioProblem(); !problem.isEmpty()) {
        Log::warning(kCategory,
                     QStringLiteral("Voice mode refused — nothing can transcribe audio"));
        m_state->setStatus(VoiceModeStatus::failed(problem));
        showPanel();
        return;
    }
    m_micPermission->refreshStatus();
    switch (m_micPermission->status()) {
    case MicrophonePermissionService::Status::authorized:
        startRecording();
        return;
    case MicrophonePermissionService::Status::denied:
        m_state->setStatus(VoiceModeStatus::permissionDenied());
        showPanel();
        return;
    case MicrophonePermissionService::Status::notDetermined:
        spawn([self]() -> Task<void> {
            if (!self)
                co_return;
            const bool granted = co_await self->m_micPermission->requestAccessGranted();
            if (!self || !self->m_state)
                co_return;
            if (granted) {
                self->startRecording();
            } else {
                self->m_state->setStatus(VoiceModeStatus::permissionDenied());
                self->showPanel();
            }
        });
        return;
    }
}

void VoiceModeCoordinator::showPanel() {
    if (!m_panel && m_makePanel && m_state) {
        QPointer<VoiceModeCoordinator> self(this);
        m_panel = m_makePanel(*m_state, [self] {
            if (self)
                self->cancel();
        });
    }
    if (m_dimming)
        m_dimming->showAll();
    if (m_panel) {
        m_panel->resizeToFitContent();
        m_panel->showCentered(kPanelTopFraction);
    }
}

void VoiceModeCoordinator::resizePanel() {
    if (m_panel)
        m_panel->resizeToFitContent();
}

bool VoiceModeCoordinator::startCapture(const QString& failureLog, const QString& otherFailure) {
    m_strategy = std::make_shared<GeminiTranscriptionStrategy>(m_transcription);
    try {
        m_capture.startCapture(this);
    } catch (const std::exception& error) {
        Log::error(kCategory, failureLog, LogError(error),
                   {{QStringLiteral("error"), LogError(error).description()}});
        const auto* captureError = dynamic_cast<const AudioCaptureError*>(&error);
        const bool noMicrophone =
            captureError && (captureError->kind() == AudioCaptureError::Kind::noInputDevice ||
                             captureError->kind() == AudioCaptureError::Kind::formatError);
        // A failed start leaves the recorder waiting for its owner to let go.
        m_capture.cancelCapture(this);
        if (m_state)
            m_state->setStatus(
                VoiceModeStatus::failed(noMicrophone ? kNoMicrophone : otherFailure));
        resizePanel();
        return false;
    }
    m_strategy->prepareForRecording(m_capture, this);
    // One request never carries more than this: at the cap the recording stops and is
    // transcribed as if the user had stopped it.
    QPointer<VoiceModeCoordinator> self(this);
    m_capture.setMaxDuration(kMaxRecordingSeconds);
    m_capture.setOnMaxDurationReached([self] {
        if (!self)
            return;
        Log::info(kCategory, QStringLiteral("Voice mode maximum duration reached — stopping"));
        self->stop();
    });
    m_captureUpdateTimer.start(kUpdateInterval, [self] {
        if (self)
            self->updateFromCapture();
    });
    return true;
}

void VoiceModeCoordinator::startRecording() {
    showPanel();
    startCapture(QStringLiteral("Failed to start audio capture"),
                 QStringLiteral("Could not start recording. Please try again."));
}

void VoiceModeCoordinator::updateFromCapture() {
    if (m_state && m_isActive && m_capture.status().kind == AudioCaptureStatus::Kind::recording &&
        m_capture.owner() == this) {
        m_state->setAmplitude(m_capture.amplitude());
        m_state->setDuration(m_capture.duration());
        return;
    }
    m_captureUpdateTimer.stop();
}

void VoiceModeCoordinator::stop() {
    if (!m_isActive || m_capture.status().kind != AudioCaptureStatus::Kind::recording ||
        m_capture.owner() != this)
        return;
    Log::info(kCategory, QStringLiteral("Stopping recording"));
    m_captureUpdateTimer.stop();
    transcribe([](VoiceTranscriptionStrategy& strategy) { return strategy.finishAndTranscribe(); });
}

void VoiceModeCoordinator::retry() {
    if (!m_isActive || !m_state || m_state->status().kind != VoiceModeStatus::Kind::failed ||
        !m_strategy || !m_strategy->hasKeptRecording())
        return;
    Log::info(kCategory, QStringLiteral("Retrying voice transcription with the kept recording"));
    transcribe(
        [](VoiceTranscriptionStrategy& strategy) { return strategy.transcribeKeptRecording(); });
}

void VoiceModeCoordinator::transcribe(
    std::function<Task<QString>(VoiceTranscriptionStrategy&)> run) {
    if (m_transcriptionTask)
        m_transcriptionTask->cancel();
    m_transcriptionTask = std::make_shared<CancellationSource>();
    const CancellationToken token = m_transcriptionTask->token();
    if (m_state)
        m_state->setStatus(VoiceModeStatus::transcribing());
    resizePanel();
    QPointer<VoiceModeCoordinator> self(this);
    std::shared_ptr<VoiceTranscriptionStrategy> strategy = m_strategy;
    spawn([self, token, strategy, run = std::move(run)]() -> Task<void> {
        QString transcript;
        std::exception_ptr failure;
        try {
            if (!strategy)
                throw VoiceTranscriptionError::transcriptionFailed(
                    QStringLiteral("Strategy not initialized"));
            transcript = co_await run(*strategy);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        bool cancelled = token.isCancelled();
        if (failure && !cancelled) {
            try {
                std::rethrow_exception(failure);
            } catch (const CancelledError&) {
                cancelled = true;
            } catch (...) {
            }
        }
        if (cancelled) {
            Log::info(kCategory, QStringLiteral("Voice transcription cancelled"));
            co_return;
        }
        VoiceModeState* state = self->m_state.get();
        if (failure) {
            // What was recorded stays for Retry until voice mode ends or records again.
            if (state)
                state->setHasKeptRecording(strategy && strategy->hasKeptRecording());
            try {
                std::rethrow_exception(failure);
            } catch (const VoiceTranscriptionError& error) {
                Log::error(kCategory, QStringLiteral("Voice transcription failed"), LogError(error),
                           {{QStringLiteral("error"), error.userMessage()}});
                if (state)
                    state->setStatus(VoiceModeStatus::failed(error.userMessage()));
            } catch (const std::exception& error) {
                Log::error(kCategory, QStringLiteral("Voice transcription failed"), LogError(error),
                           {{QStringLiteral("error"), LogError(error).description()}});
                if (state)
                    state->setStatus(VoiceModeStatus::failed(
                        QStringLiteral("Transcription failed. Please try again.")));
            }
            self->resizePanel();
            co_return;
        }
        if (state)
            state->setHasKeptRecording(false);
        if (transcript.isEmpty()) {
            if (state)
                state->setStatus(VoiceModeStatus::failed(
                    QStringLiteral("No speech was detected. Please try again.")));
            self->resizePanel();
            co_return;
        }
        if (state)
            state->setStatus(VoiceModeStatus::stopped(transcript));
        self->resizePanel();
        if (self->m_activationTracker)
            self->m_activationTracker->complete(ActivationMilestone::voiceTranscriptionUsed);
        Log::info(kCategory, QStringLiteral("Voice transcription stopped"),
                  {{QStringLiteral("chars"), QString::number(transcript.size())}});
    });
}

void VoiceModeCoordinator::finish(const QString& text) {
    Log::info(kCategory, QStringLiteral("Voice mode done — copying to clipboard"));
    try {
        m_paste.copyPlainText(text);
    } catch (const std::exception& error) {
        Log::error(kCategory, QStringLiteral("Failed to copy text to clipboard"), LogError(error),
                   {{QStringLiteral("error"), LogError(error).description()}});
    }
    dismiss();
}

void VoiceModeCoordinator::cancel() {
    Log::info(kCategory, QStringLiteral("Voice mode cancelled"));
    m_captureUpdateTimer.stop();
    if (m_transcriptionTask) {
        m_transcriptionTask->cancel();
        m_transcriptionTask.reset();
    }
    if (m_strategy) {
        m_strategy->cancel();
        m_strategy.reset();
    }
    if (m_capture.owner() == this)
        m_capture.cancelCapture(this);
    dismiss();
}

void VoiceModeCoordinator::dismiss() {
    m_captureUpdateTimer.stop();
    if (m_transcriptionTask) {
        m_transcriptionTask->cancel();
        m_transcriptionTask.reset();
    }
    if (m_strategy) {
        m_strategy->cancel();
        m_strategy.reset();
    }
    if (m_dimming)
        m_dimming->dismissAll();
    if (m_panel) {
        m_panel->dismissPanel();
        m_panel.reset();
    }
    m_state.reset();
    m_isActive = false;
    m_appTracker.restorePreviousApp();
}

void VoiceModeCoordinator::resume() {
    if (m_state) {
        if (const QString problem = m_transcription.audioProblem(); !problem.isEmpty()) {
            m_state->setStatus(VoiceModeStatus::failed(problem));
            resizePanel();
            return;
        }
    }
    Log::info(kCategory, QStringLiteral("Resuming voice transcription"));
    m_captureUpdateTimer.stop();
    if (m_strategy)
        m_strategy->cancel();
    if (!m_state)
        return;
    std::optional<QString> previous;
    if (m_state->status().kind == VoiceModeStatus::Kind::stopped)
        previous = m_state->status().text;
    m_state->setStatus(VoiceModeStatus::streaming());
    m_state->setHasKeptRecording(false);
    m_state->setLiveText(std::nullopt);
    m_state->setAmplitude(0);
    m_state->setDuration(0);
    if (previous)
        m_state->setLiveText(previous);
    resizePanel();
    startCapture(QStringLiteral("Failed to restart audio capture in resume"),
                 QStringLiteral("Could not resume recording. Please try again."));
}

} // namespace penwick
