#include "editor/core/HeadlessTextView.h"

#include "editor/core/EditorContext.h"

#include <QScopedValueRollback>

namespace penwick {

HeadlessTextView::HeadlessTextView(const AttributedText& text, QObject* parent)
    : QObject(parent), m_storage(text), m_committed(text) {
    connect(&m_storage, &TextStorage::edited, this, [this] { recordEdit(); });
}

void HeadlessTextView::setEditorContext(EditorContext* context) {
    m_context = context;
}

EditorContext* HeadlessTextView::editorContext() const {
    return m_context;
}

void HeadlessTextView::recordEdit() {
    const AttributedText now = m_storage.attributedText();
    if (m_recording && now != m_committed) {
        m_undo.append(m_committed);
        m_redo.clear();
    }
    m_committed = now;
}

void HeadlessTextView::restore(const AttributedText& text) {
    const bool wasRecording = m_recording;
    m_recording = false;
    m_undoing = true;
    m_storage.setAttributedText(text);
    m_undoing = false;
    m_recording = wasRecording;
    m_committed = m_storage.attributedText();
}

void HeadlessTextView::undo() {
    if (m_undo.isEmpty())
        return;
    m_redo.append(m_committed);
    restore(m_undo.takeLast());
}

void HeadlessTextView::redo() {
    if (m_redo.isEmpty())
        return;
    m_undo.append(m_committed);
    restore(m_redo.takeLast());
}

void HeadlessTextView::setUndoRegistrationEnabled(bool enabled) {
    m_recording = enabled;
}

void HeadlessTextView::removeAllUndoActions() {
    m_undo.clear();
    m_redo.clear();
    m_committed = m_storage.attributedText();
}

void HeadlessTextView::type(const QString& text) {
    if (m_context && !m_context->allowsChange(m_storage.selectedRange(), text.size()))
        return;
    const QScopedValueRollback typing(m_typing, true);
    m_storage.insertAsTyped(text);
}

std::optional<QRectF> HeadlessTextView::firstRect(TextRange range) const {
    const QString text = m_storage.string();
    if (range.location < 0 || range.length < 0 || range.end() > text.size())
        return std::nullopt;
    // lastIndexOf counts a negative start from the end, so the first line is taken apart.
    const qsizetype lineStart =
        range.location == 0 ? 0 : text.lastIndexOf(u'\n', range.location - 1) + 1;
    qsizetype lineEnd = text.indexOf(u'\n', range.location);
    if (lineEnd < 0)
        lineEnd = text.size();
    const qsizetype line = text.left(range.location).count(u'\n');
    const qsizetype columns = std::min(range.end(), lineEnd) - range.location;
    return QRectF((range.location - lineStart) * CharacterWidth, line * LineHeight,
                  std::max<qsizetype>(columns, 0) * CharacterWidth, LineHeight);
}

void HeadlessTextView::insertText(const AttributedText& text, TextRange replacementRange) {
    const TextRange range = replacementRange.clampedTo(m_storage.length());
    {
        TextEditingScope batch(m_storage);
        m_storage.replace(range, text);
    }
    m_storage.setSelectedRange({range.location + text.length(), 0});
}

} // namespace penwick
