#pragma once

#include "platform/text/AttributedText.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

class QObject;

namespace penwick {

class EditorContext;
class TextStorage;

// What the editing context needs of its text view. WickTextView is the real one; HeadlessTextView
// serves tests and headless editing. The context holds the view weakly through `viewObject()`.
class EditorTextView {
public:
    virtual ~EditorTextView() = default;

    // The QObject whose destruction ends the view's life.
    virtual QObject* viewObject() = 0;
    virtual TextStorage* textStorage() = 0;

    // The view holds its context weakly.
    virtual void setEditorContext(EditorContext* context) = 0;
    virtual EditorContext* editorContext() const = 0;

    virtual void setEditable(bool editable) = 0;
    virtual void setSelectable(bool selectable) = 0;
    virtual void setBackgroundColor(const QColor& color) = 0;
    virtual void setAccessibilityIdentifier(const QString& identifier) = 0;
    virtual void setAccessibilityLabel(const QString& label) = 0;
    // The text offered while the document is empty (read out by assistive technologies, and
    // shown by a view that draws it); empty for none.
    virtual void setAccessibilityPlaceholderValue(const QString& text) { Q_UNUSED(text) }

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // True while an undo or redo is changing the text: such changes run no input rules, or the
    // rule just taken back would fire again at once.
    virtual bool isUndoing() const { return false; }
    // True while the text changes from the user's own typing (keys, input method) and from
    // nothing else: paste, drop, commands, rules and undo are not typing. Only typed text runs
    // the input rules.
    virtual bool isTyping() const { return false; }
    virtual void setUndoRegistrationEnabled(bool enabled) = 0;
    virtual void removeAllUndoActions() = 0;

    // What the next typed character takes, in the view as in its storage, also where the storage
    // holds these attributes already and the view's caret took others from an edit around it.
    virtual void setTypingAttributes(const TextAttributes& attributes) = 0;

    // Replaces `replacementRange` with `text` as typing would: one undoable step, change
    // notifications run, and the caret ends after the inserted text.
    virtual void insertText(const AttributedText& text, TextRange replacementRange) = 0;

    // Bracket one programmatic edit step (UndoStep calls them, nested calls allowed), so
    // the view can keep the step apart from typing that follows it in its undo history.
    virtual void beginUndoStep() {}
    virtual void endUndoStep() {}

    virtual void setNeedsDisplay() {}
    // Reads `message` out to assistive technologies at high priority.
    virtual void announce(const QString& message) { Q_UNUSED(message) }
    // A screen rectangle in the coordinates of the view's scroll area; nothing without one.
    virtual std::optional<QRectF> convertFromScreen(const QRectF& rect) const {
        Q_UNUSED(rect)
        return std::nullopt;
    }
    // The screen rectangle of the first line `range` covers, as the text-input first-rectangle
    // query gives it: an empty range gives the caret's rectangle there (zero width, line height).
    // Nothing when the range lies outside the text or the view cannot tell.
    virtual std::optional<QRectF> firstRect(TextRange range) const = 0;
    // A screen rectangle in the coordinates of the view's window; nothing outside a window.
    virtual std::optional<QRectF> convertToWindow(const QRectF& screenRect) const {
        Q_UNUSED(screenRect)
        return std::nullopt;
    }
};

} // namespace penwick
