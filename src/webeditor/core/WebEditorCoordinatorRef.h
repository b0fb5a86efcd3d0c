#pragma once

#include <QObject>
#include <QPointer>

namespace penwick {

class WebRichTextEditorCoordinator;

// The editor screen's weak handle on the live coordinator of its web editor: the toolbar's
// commands, undo and redo, focus, links, images and the RTF flush reach the page through it, and
// do nothing while it is empty. It never keeps the coordinator alive. Main thread only.
class WebEditorCoordinatorRef final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    WebRichTextEditorCoordinator* coordinator() const;
    // Notifies only when the held coordinator changes.
    void setCoordinator(WebRichTextEditorCoordinator* coordinator);

signals:
    void coordinatorChanged();

private:
    QPointer<QObject> m_coordinator;
};

} // namespace penwick
