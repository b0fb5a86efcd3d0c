#include "editor/core/EditorChangeRelay.h"

#include "editor/core/EditorContext.h"
#include "foundation/Scheduler.h"

namespace penwick {

EditorChangeRelay::EditorChangeRelay(EditorContext& context, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_context(&context), m_scheduler(scheduler) {
    attach();
    connect(&context, &EditorContext::textViewChanged, this, &EditorChangeRelay::attach);
}

void EditorChangeRelay::attach() {
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_storage = m_context ? m_context->textStorage() : nullptr;
    if (!m_storage)
        return;
    m_connections << connect(m_storage, &TextStorage::edited, this, &EditorChangeRelay::onEdited)
                  << connect(m_storage, &TextStorage::selectionChanged, this,
                             &EditorChangeRelay::onSelectionChanged);
}

void EditorChangeRelay::onEdited(TextStorage::EditMask mask, TextRange range, qsizetype delta) {
    if (!m_context)
        return;
    m_context->recordEdit(range, delta);
    m_context->notifyUpdate();
    m_context->updateToolbarState();
    const auto* view = m_context->textView();
    if (!view || !mask.testFlag(TextStorage::EditedCharacters) || m_context->isLoading() ||
        m_context->isProcessingInputRule() || view->isUndoing() || !view->isTyping())
        return;
    m_scheduler.post([context = m_context, range] {
        if (context)
            context->processInputRules(range);
    });
}

void EditorChangeRelay::onSelectionChanged() {
    if (!m_context)
        return;
    m_context->notifySelectionUpdate();
    m_context->updateToolbarState();
}

} // namespace penwick
