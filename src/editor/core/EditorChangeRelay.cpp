#include "editor/core/EditorChangeRelay.h"

#include "editor/core/EditorContext.h"
#include "editor/core/TextChange.h"

#include <QEvent>

namespace penwick {

EditorChangeRelay::EditorChangeRelay(EditorContext& context, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_context(&context), m_scheduler(scheduler) {
    attach();
    connect(&context, &EditorContext::textViewChanged, this, &EditorChangeRelay::attach);
}

EditorChangeRelay::~EditorChangeRelay() {
    if (m_keyTarget)
        m_keyTarget->removeEventFilter(this);
    dropPendingRules();
}

void EditorChangeRelay::attach() {
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    TextStorage* storage = m_context ? m_context->textStorage() : nullptr;
    // Pending ranges name characters of the storage they were typed into.
    if (storage != m_storage)
        dropPendingRules();
    m_storage = storage;
    auto* view = m_context ? m_context->textView() : nullptr;
    QObject* keyTarget = view ? view->viewObject() : nullptr;
    if (keyTarget != m_keyTarget) {
        if (m_keyTarget)
            m_keyTarget->removeEventFilter(this);
        m_keyTarget = keyTarget;
        // The view itself takes the keys and input-method events; its viewport only forwards
        // mouse and paint events.
        if (m_keyTarget)
            m_keyTarget->installEventFilter(this);
    }
    if (!m_storage)
        return;
    m_connections << connect(m_storage, &TextStorage::edited, this, &EditorChangeRelay::onEdited)
                  << connect(m_storage, &TextStorage::selectionChanged, this,
                             &EditorChangeRelay::onSelectionChanged);
}

void EditorChangeRelay::flushInputRules() {
    if (!m_context) {
        dropPendingRules();
        return;
    }
    // Reached from a nested event loop inside a rule or an edit batch (a dialog a command
    // opens): the ranges wait, moved by the edits to come, for the next key or typed character.
    if (m_context->isProcessingInputRule() || (m_storage && m_storage->isEditing()))
        return;
    if (m_postedRun) {
        m_scheduler.cancel(*m_postedRun);
        m_postedRun.reset();
    }
    // A rule's edits move the ranges still waiting (onEdited), so each is taken as it is now.
    while (!m_pendingRules.isEmpty() && m_context)
        m_context->processInputRules(m_pendingRules.takeFirst());
}

bool EditorChangeRelay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_keyTarget && !m_pendingRules.isEmpty()) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            flushInputRules();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EditorChangeRelay::onEdited(TextStorage::EditMask mask, TextRange range, qsizetype delta) {
    if (!m_context)
        return;
    if (mask.testFlag(TextStorage::EditedCharacters)) {
        const TextChange change = TextChange::fromReport(range, delta);
        for (TextRange& pending : m_pendingRules)
            pending = change.cover(pending);
    }
    m_context->recordEdit(range, delta);
    m_context->notifyUpdate();
    m_context->updateToolbarState();
    const auto* view = m_context->textView();
    if (!view || !mask.testFlag(TextStorage::EditedCharacters) || m_context->isLoading() ||
        m_context->isProcessingInputRule() || view->isUndoing() || !view->isTyping())
        return;
    m_pendingRules.append(range);
    if (m_postedRun)
        return;
    m_postedRun = m_scheduler.post([relay = QPointer(this)] {
        if (!relay)
            return;
        relay->m_postedRun.reset();
        relay->flushInputRules();
    });
}

void EditorChangeRelay::onSelectionChanged() {
    if (!m_context)
        return;
    m_context->notifySelectionUpdate();
    m_context->updateToolbarState();
}

void EditorChangeRelay::dropPendingRules() {
    m_pendingRules.clear();
    if (m_postedRun) {
        m_scheduler.cancel(*m_postedRun);
        m_postedRun.reset();
    }
}

} // namespace penwick
