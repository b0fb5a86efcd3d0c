#pragma once

#include "editor/core/EditorTextView.h"
#include "platform/text/MemoryTextStorage.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace penwick {

// A text view without a window: an in-memory storage with an undo history in which every batch
// of the storage (one `edited` report) is one step. What extensions are tested against, and what
// headless code edits through an EditorContext.
//
// Its geometry is a grid without wrapping: every paragraph is one line `LineHeight` high and
// every UTF-16 unit `CharacterWidth` wide, with the screen origin at the text's origin.
class HeadlessTextView final : public QObject, public EditorTextView {
    Q_OBJECT
public:
    static constexpr double CharacterWidth = 8;
    static constexpr double LineHeight = 16;

    explicit HeadlessTextView(const AttributedText& text = {}, QObject* parent = nullptr);

    QObject* viewObject() override { return this; }
    TextStorage* textStorage() override { return &m_storage; }
    MemoryTextStorage& storage() { return m_storage; }

    void setEditorContext(EditorContext* context) override;
    EditorContext* editorContext() const override;

    void setEditable(bool editable) override { m_editable = editable; }
    void setSelectable(bool selectable) override { m_selectable = selectable; }
    void setBackgroundColor(const QColor& color) override { m_background = color; }
    void setAccessibilityIdentifier(const QString& identifier) override {
        m_identifier = identifier;
    }
    void setAccessibilityLabel(const QString& label) override { m_label = label; }
    void setAccessibilityPlaceholderValue(const QString& text) override { m_placeholder = text; }
    QString accessibilityPlaceholderValue() const { return m_placeholder; }
    bool isEditable() const { return m_editable; }
    bool isSelectable() const { return m_selectable; }
    QColor backgroundColor() const { return m_background; }
    QString accessibilityIdentifier() const { return m_identifier; }
    QString accessibilityLabel() const { return m_label; }

    bool canUndo() const override { return !m_undo.isEmpty(); }
    bool canRedo() const override { return !m_redo.isEmpty(); }
    bool isUndoing() const override { return m_undoing; }
    bool isTyping() const override { return m_typing; }
    void undo() override;
    void redo() override;
    void setUndoRegistrationEnabled(bool enabled) override;
    void removeAllUndoActions() override;

    void setTypingAttributes(const TextAttributes& attributes) override {
        m_storage.setTypingAttributes(attributes);
    }
    void insertText(const AttributedText& text, TextRange replacementRange) override;
    // Types `text` at the selection as a keyboard would, one undo step; nothing when the
    // context's change filters refuse it.
    void type(const QString& text);

    std::optional<QRectF> firstRect(TextRange range) const override;

    void announce(const QString& message) override { m_announcements.append(message); }
    const QStringList& announcements() const { return m_announcements; }

private:
    void recordEdit();
    void restore(const AttributedText& text);

    MemoryTextStorage m_storage;
    QPointer<EditorContext> m_context;
    bool m_editable = true;
    bool m_selectable = true;
    QColor m_background;
    QString m_identifier;
    QString m_label;
    QString m_placeholder;
    QStringList m_announcements;

    AttributedText m_committed; // the text as of the last recorded step
    QList<AttributedText> m_undo;
    QList<AttributedText> m_redo;
    bool m_recording = true;
    bool m_undoing = false;
    bool m_typing = false;
};

} // namespace penwick
