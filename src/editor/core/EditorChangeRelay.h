#pragma once

#include "platform/text/TextStorage.h"

#include <QObject>
#include <QPointer>

namespace penwick {

class EditorContext;
class Scheduler;

// What an editor view does after each change: records the edit on the context, calls the
// extensions' update hooks, refreshes the toolbar, and queues the input rules on the scheduler
// for the next turn, never inside the storage's own edit processing.
class EditorChangeRelay : public QObject {
    Q_OBJECT
public:
    EditorChangeRelay(EditorContext& context, Scheduler& scheduler, QObject* parent = nullptr);

    // Follows the storage of the context's current view.
    void attach();
    // While loading, edits run no input rules.
    void setLoading(bool loading) { m_loading = loading; }

private:
    void onEdited(TextStorage::EditMask mask, TextRange range, qsizetype delta);
    void onSelectionChanged();

    QPointer<EditorContext> m_context;
    Scheduler& m_scheduler;
    QPointer<TextStorage> m_storage;
    QList<QMetaObject::Connection> m_connections;
    bool m_loading = false;
};

} // namespace penwick
