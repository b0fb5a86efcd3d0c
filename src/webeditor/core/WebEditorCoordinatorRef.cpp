#include "webeditor/core/WebEditorCoordinatorRef.h"

#include "webeditor/core/WebRichTextEditorCoordinator.h"

namespace penwick {

WebRichTextEditorCoordinator* WebEditorCoordinatorRef::coordinator() const {
    return qobject_cast<WebRichTextEditorCoordinator*>(m_coordinator.data());
}

void WebEditorCoordinatorRef::setCoordinator(WebRichTextEditorCoordinator* coordinator) {
    if (m_coordinator.data() == coordinator) {
        return;
    }
    m_coordinator = coordinator;
    emit coordinatorChanged();
}

} // namespace penwick
