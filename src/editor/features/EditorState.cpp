#include "editor/features/EditorState.h"

#include "foundation/Error.h"
#include "logging/Log.h"

#include <QPointer>

namespace penwick {

namespace {

const QString kGenericFailure = QStringLiteral("The changes could not be saved.");

// Sleeps `delay` on `scheduler` unless `timer` is cancelled first; true when it slept.
Task<bool> wait(Scheduler& scheduler, Duration delay, std::shared_ptr<CancellationSource> timer) {
    try {
        auto sleep = scheduler.sleep(delay, timer->token());
        co_await sleep;
    } catch (const CancelledError&) {
    }
    co_return !timer->isCancelled();
}

} // namespace

EditorState::EditorState(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler) {}

EditorState::~EditorState() {
    if (m_autosaveTimer)
        m_autosaveTimer->cancel();
    if (m_fadeTimer)
        m_fadeTimer->cancel();
}

void EditorState::markDirty() {
    setDirty(true);
    setSaveStatus(EditorSaveStatus::unsaved());
}

void EditorState::setPendingAutosave(SaveAction action) {
    m_pendingAutosave = std::move(action);
    emit pendingAutosaveChanged();
}

void EditorState::scheduleAutosave(SaveAction action) {
    setPendingAutosave(std::move(action));
    // A running timer keeps its deadline and runs the newest save.
    if (m_autosaveTimer)
        return;
    auto timer = std::make_shared<CancellationSource>();
    m_autosaveTimer = timer;
    Log::debug(Log::Category::editor, QStringLiteral("Autosave scheduled"),
               {{QStringLiteral("interval"), QStringLiteral("15s")}});
    spawn([self = QPointer<EditorState>(this), timer, &scheduler = m_scheduler]() -> Task<void> {
        if (!co_await wait(scheduler, autosaveDelay, timer) || !self)
            co_return;
        co_await self->performAutosave();
    });
}

Task<void> EditorState::performAutosave() {
    const QPointer<EditorState> self(this);
    const std::shared_ptr<CancellationSource> timer = m_autosaveTimer;
    if (!m_pendingAutosave) {
        m_autosaveTimer.reset();
        co_return;
    }
    setSaveStatus(EditorSaveStatus::saving());
    Log::debug(Log::Category::editor, QStringLiteral("Autosave executing"));
    // Kept here: the save may be replaced or dropped while it runs.
    const SaveAction action = m_pendingAutosave;
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        co_await action();
    } catch (const CancelledError&) {
        cancelled = true;
    } catch (const Error& error) {
        failure = error.userMessage().isEmpty() ? kGenericFailure : error.userMessage();
    } catch (const std::exception&) {
        failure = kGenericFailure;
    }
    if (!self)
        co_return;
    if (m_autosaveTimer == timer)
        m_autosaveTimer.reset();
    if (timer && timer->isCancelled())
        co_return;
    setPendingAutosave({});
    if (cancelled) {
        setSaveStatus(EditorSaveStatus::unsaved());
        co_return;
    }
    if (failure) {
        // The editor stays dirty: its content is what no save has covered.
        setSaveStatus(EditorSaveStatus::error(*failure));
        Log::warning(Log::Category::editor, QStringLiteral("Autosave failed"));
        co_return;
    }
    setSaveStatus(EditorSaveStatus::saved());
    setDirty(false);
    Log::info(Log::Category::editor, QStringLiteral("Autosave completed"));
    startFade();
}

void EditorState::cancelAutosave() {
    if (m_autosaveTimer) {
        m_autosaveTimer->cancel();
        m_autosaveTimer.reset();
    }
    setPendingAutosave({});
}

void EditorState::markSaved() {
    cancelAutosave();
    setSaveStatus(EditorSaveStatus::saved());
    setDirty(false);
    Log::info(Log::Category::editor, QStringLiteral("Explicit save completed"));
    startFade();
}

void EditorState::reset() {
    cancelAutosave();
    setSaveStatus(EditorSaveStatus::idle());
    setDirty(false);
    stopFade();
}

void EditorState::stopFade() {
    if (m_fadeTimer) {
        m_fadeTimer->cancel();
        m_fadeTimer.reset();
    }
}

void EditorState::startFade() {
    stopFade();
    auto fade = std::make_shared<CancellationSource>();
    m_fadeTimer = fade;
    spawn([self = QPointer<EditorState>(this), fade, &scheduler = m_scheduler]() -> Task<void> {
        if (!co_await wait(scheduler, savedFadeDelay, fade) || !self)
            co_return;
        self->m_fadeTimer.reset();
        if (self->saveStatus() == EditorSaveStatus::saved())
            self->setSaveStatus(EditorSaveStatus::idle());
    });
}

} // namespace penwick
