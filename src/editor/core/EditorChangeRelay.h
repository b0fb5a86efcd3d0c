#pragma once

#include "platform/text/TextStorage.h"

#include <QObject>
#include <QPointer>

namespace penwick {

class EditorContext;
class Scheduler;

// What an editor view does after each change: records the edit on the context, calls the
// extensions' update hooks, refreshes the toolbar, and, for characters the user typed, queues
// the input rules on the scheduler for the next turn, never inside the storage's own edit
// processing. Nothing else runs the rules: not a load, a paste, a command, a rule's own edit or
// an undo.
class EditorChangeRelay : public QObject {
    Q_OBJECT
public:
    EditorChangeRelay(EditorContext& context, Scheduler& scheduler, QObject* parent = nullptr);

    // Follows the storage of the context's current view.
    void attach();

private:
    void onEdited(TextStorage::EditMask mask, TextRange range, qsizetype delta);
    void onSelectionChanged();

    QPointer<EditorContext> m_context;
    Scheduler& m_scheduler;
    QPointer<TextStorage> m_storage;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace penwick
