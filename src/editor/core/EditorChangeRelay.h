#pragma once

#include "foundation/Scheduler.h"
#include "platform/text/TextStorage.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace penwick {

class EditorContext;

// What an editor view does after each change: records the edit on the context, calls the
// extensions' update hooks, refreshes the toolbar, and, for characters the user typed, runs the
// input rules later, never inside the storage's own edit processing. Nothing else runs the
// rules: not a load, a paste, a command, a rule's own edit or an undo.
//
// The rules of typed characters wait for the scheduler's next turn, but no longer than the next
// key or input-method event of the view: keys that arrive together (fast typing, a burst of
// synthetic events) are all handled in one turn of the event loop, and each must see the text
// the rules made of the ones before it ("- " is a list item before the next letter lands).
class EditorChangeRelay : public QObject {
    Q_OBJECT
public:
    EditorChangeRelay(EditorContext& context, Scheduler& scheduler, QObject* parent = nullptr);
    ~EditorChangeRelay() override;

    // Follows the storage and the key events of the context's current view.
    void attach();

    // Runs the input rules of the characters typed since they last ran, in typing order. Does
    // nothing while the rules run or the storage is inside an edit.
    void flushInputRules();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEdited(TextStorage::EditMask mask, TextRange range, qsizetype delta);
    void onSelectionChanged();
    void dropPendingRules();

    QPointer<EditorContext> m_context;
    Scheduler& m_scheduler;
    QPointer<TextStorage> m_storage;
    QPointer<QObject> m_keyTarget;
    QList<QMetaObject::Connection> m_connections;
    // The edited ranges whose rules have not run yet, kept in step with later edits.
    QList<TextRange> m_pendingRules;
    std::optional<TimerId> m_postedRun;
};

} // namespace penwick
