#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <QMetaType>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <memory>

namespace penwick {

// What the save indicator of an editor shows.
struct EditorSaveStatus {
    enum class Kind {
        idle,    // nothing to report
        unsaved, // there are changes no save has covered
        saving,  // an automatic save is running
        saved,   // a save has just finished (shown for a few seconds)
        error,   // a save failed; `message` says why, for display
    };
    Kind kind = Kind::idle;
    QString message;

    static EditorSaveStatus idle() { return {}; }
    static EditorSaveStatus unsaved() { return {Kind::unsaved, {}}; }
    static EditorSaveStatus saving() { return {Kind::saving, {}}; }
    static EditorSaveStatus saved() { return {Kind::saved, {}}; }
    static EditorSaveStatus error(QString message) { return {Kind::error, std::move(message)}; }

    // Equal when of one kind and, for errors, with equal messages.
    friend bool operator==(const EditorSaveStatus& a, const EditorSaveStatus& b) {
        return a.kind == b.kind && (a.kind != Kind::error || a.message == b.message);
    }
};

// The save state of one open editor: whether it holds unsaved changes, what the save indicator
// shows, the version and counts the footer shows, and the delayed automatic save.
//
// The state holds no text and stores nothing itself: the host hands it the save to run. The host
// marks the editor dirty after each change of the user's (isDirty true, status unsaved) and asks
// for an automatic save; the save runs 15 seconds after the first request that found no timer
// running, and later requests only replace the save to run. A finished save shows "saved" for 3
// seconds, then "idle" unless something else was shown meanwhile. A save that fails shows
// "error" with its message and leaves the editor dirty: the edits are kept for the next save.
//
// Time comes from the scheduler. Observable per property; an equal write notifies nobody, but
// every write of the pending save notifies. Main thread only.
class EditorState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool isDirty READ isDirty WRITE setDirty NOTIFY isDirtyChanged BINDABLE bindableIsDirty)
    Q_PROPERTY(penwick::EditorSaveStatus saveStatus READ saveStatus WRITE setSaveStatus NOTIFY
                   saveStatusChanged BINDABLE bindableSaveStatus)
    Q_PROPERTY(qint64 currentVersion READ currentVersion WRITE setCurrentVersion NOTIFY
                   currentVersionChanged BINDABLE bindableCurrentVersion)
    Q_PROPERTY(qint64 wordCount READ wordCount WRITE setWordCount NOTIFY wordCountChanged BINDABLE
                   bindableWordCount)
    Q_PROPERTY(qint64 charCount READ charCount WRITE setCharCount NOTIFY charCountChanged BINDABLE
                   bindableCharCount)
public:
    static constexpr Duration autosaveDelay = std::chrono::seconds(15);
    static constexpr Duration savedFadeDelay = std::chrono::seconds(3);

    // A save to run: it finishes when the content is written and throws a penwick::Error, whose
    // message the indicator shows, when it could not be.
    using SaveAction = std::function<Task<void>()>;

    explicit EditorState(Scheduler& scheduler, QObject* parent = nullptr);
    // Stops the timers; a save already running goes on without reporting here.
    ~EditorState() override;

    bool isDirty() const { return m_isDirty; }
    void setDirty(bool dirty) { m_isDirty = dirty; }
    QBindable<bool> bindableIsDirty() { return &m_isDirty; }
    EditorSaveStatus saveStatus() const { return m_saveStatus; }
    void setSaveStatus(const EditorSaveStatus& status) { m_saveStatus = status; }
    QBindable<EditorSaveStatus> bindableSaveStatus() { return &m_saveStatus; }
    qint64 currentVersion() const { return m_currentVersion; }
    void setCurrentVersion(qint64 version) { m_currentVersion = version; }
    QBindable<qint64> bindableCurrentVersion() { return &m_currentVersion; }
    qint64 wordCount() const { return m_wordCount; }
    void setWordCount(qint64 count) { m_wordCount = count; }
    QBindable<qint64> bindableWordCount() { return &m_wordCount; }
    qint64 charCount() const { return m_charCount; }
    void setCharCount(qint64 count) { m_charCount = count; }
    QBindable<qint64> bindableCharCount() { return &m_charCount; }

    // The user changed something: dirty, and "unsaved" shown.
    void markDirty();

    // Records `action` as the save to run and starts the 15-second timer when none runs.
    void scheduleAutosave(SaveAction action);
    // Runs the pending save and records how it went; what the timer calls.
    Task<void> performAutosave();
    // Stops the timer and drops the pending save.
    void cancelAutosave();
    // The host has just saved explicitly: "saved", clean, pending save dropped.
    void markSaved();
    // Back to clean and idle without a save; timers stopped.
    void reset();

    bool hasPendingAutosave() const { return bool(m_pendingAutosave); }
    bool isAutosaveScheduled() const { return m_autosaveTimer != nullptr; }
    bool isFading() const { return m_fadeTimer != nullptr; }

signals:
    void isDirtyChanged();
    void saveStatusChanged();
    void currentVersionChanged();
    void wordCountChanged();
    void charCountChanged();
    // Every time the pending save is set or dropped, even to the same.
    void pendingAutosaveChanged();

private:
    void setPendingAutosave(SaveAction action);
    void startFade();
    void stopFade();

    Scheduler& m_scheduler;
    SaveAction m_pendingAutosave;
    std::shared_ptr<CancellationSource> m_autosaveTimer;
    std::shared_ptr<CancellationSource> m_fadeTimer;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorState, bool, m_isDirty, false,
                                         &EditorState::isDirtyChanged)
    Q_OBJECT_BINDABLE_PROPERTY(EditorState, EditorSaveStatus, m_saveStatus,
                               &EditorState::saveStatusChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorState, qint64, m_currentVersion, 0,
                                         &EditorState::currentVersionChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorState, qint64, m_wordCount, 0,
                                         &EditorState::wordCountChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorState, qint64, m_charCount, 0,
                                         &EditorState::charCountChanged)
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::EditorSaveStatus)
