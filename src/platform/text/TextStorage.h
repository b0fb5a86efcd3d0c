#pragma once

#include "platform/text/AttributedText.h"

#include <QFlags>
#include <QObject>

namespace penwick {

// The text an editor edits, seen through the narrow interface its extensions use.
//
// Two implementations behave alike: MemoryTextStorage over an AttributedText (headless tests
// of every extension) and DocumentTextStorage over the live QTextDocument of a QTextEdit.
//
// Rules every implementation keeps:
// - Paragraphs end with "\n": incoming "\r\n", "\r" and U+2029 become "\n". Incoming U+FDD0
//   and U+FDD1, which QTextDocument reserves for its frames, are dropped.
// - A paragraph has one ParagraphStyle, that of its first character: setting the style on any
//   part of a paragraph sets it on the whole paragraph, and edits re-apply it after joining
//   or splitting paragraphs.
// - `edited` reports each change (after the outermost endEditing() inside a batch) with the
//   range it touched in the new text and the change in length.
// - The selection follows edits; the typing attributes follow the selection the way a text
//   view's do (the attributes before the caret, or at the start of a selection).
class TextStorage : public QObject {
    Q_OBJECT
public:
    enum EditFlag { EditedAttributes = 0x1, EditedCharacters = 0x2 };
    Q_DECLARE_FLAGS(EditMask, EditFlag)
    Q_FLAG(EditMask)

    explicit TextStorage(QObject* parent = nullptr);
    ~TextStorage() override;

    // A snapshot of the whole text; cheap (shared) and unaffected by later edits.
    virtual AttributedText attributedText() const = 0;

    QString string() const;
    qsizetype length() const;
    AttributedText attributedSubstring(TextRange range) const;
    TextAttributes attributesAt(qsizetype index, TextRange* effectiveRange = nullptr) const;
    QVariant attribute(const QString& key, qsizetype index,
                       TextRange* effectiveRange = nullptr) const;
    void enumerateAttribute(const QString& key, TextRange range,
                            const AttributedText::ValueVisitor& visit) const;
    void enumerateAttributes(TextRange range, const AttributedText::RunVisitor& visit) const;
    TextRange paragraphRange(TextRange range) const;

    void addAttribute(const QString& key, const QVariant& value, TextRange range);
    void addAttributes(const TextAttributes& attributes, TextRange range);
    void removeAttribute(const QString& key, TextRange range);
    void setAttributes(const TextAttributes& attributes, TextRange range);
    void transformAttributes(TextRange range, const std::function<void(TextAttributes&)>& change);

    void replace(TextRange range, const AttributedText& replacement);
    // Attributes as AttributedText::replace(range, QString) gives them.
    void replace(TextRange range, const QString& text);
    void setAttributedText(const AttributedText& text);

    // Batches nest; one batch is one undo step in the live document and one `edited` signal.
    void beginEditing();
    void endEditing();
    bool isEditing() const { return m_editDepth > 0; }

    TextRange selectedRange() const { return m_selection; }
    void setSelectedRange(TextRange range);
    TextAttributes typingAttributes() const { return m_typingAttributes; }
    void setTypingAttributes(const TextAttributes& attributes);
    // Replaces the selection with `text` in the typing attributes and puts the caret after it,
    // as typing does; the typing attributes are kept.
    void insertAsTyped(const QString& text);

signals:
    void edited(penwick::TextStorage::EditMask mask, penwick::TextRange editedRange,
                qsizetype changeInLength);
    void selectionChanged(penwick::TextRange range);
    void typingAttributesChanged();

protected:
    // Replace the characters of `range` with `text` (already "\n"-normalised). Paragraph
    // styles are settled by a writeAttributes() call that follows.
    virtual void replaceCharacters(TextRange range, const AttributedText& text) = 0;
    // Give the text at `location` exactly the attributes of `segment`, whose string equals it
    // and which covers whole paragraphs.
    virtual void writeAttributes(qsizetype location, const AttributedText& segment) = 0;
    virtual void batchStarted() {}
    virtual void batchFinished() {}

    // For changes made behind the interface's back (typing into the live view): follows them
    // with the selection and reports them.
    void noteExternalEdit(EditMask mask, TextRange oldRange, qsizetype newLength);

private:
    void applyParagraphAligned(TextRange range,
                               const std::function<void(AttributedText&, TextRange)>& change);
    void reportEdit(EditMask mask, TextRange editedRange, qsizetype delta);
    void followEdit(TextRange oldRange, qsizetype newLength);
    void updateTypingAttributesFromSelection();

    int m_editDepth = 0;
    bool m_hasPendingEdit = false;
    EditMask m_pendingMask;
    TextRange m_pendingRange;
    qsizetype m_pendingDelta = 0;
    TextRange m_selection;
    TextAttributes m_typingAttributes;
};

// One batch for the lifetime of the scope.
class TextEditingScope {
public:
    explicit TextEditingScope(TextStorage& storage) : m_storage(storage) {
        m_storage.beginEditing();
    }
    ~TextEditingScope() { m_storage.endEditing(); }
    TextEditingScope(const TextEditingScope&) = delete;
    TextEditingScope& operator=(const TextEditingScope&) = delete;

private:
    TextStorage& m_storage;
};

} // namespace penwick

Q_DECLARE_OPERATORS_FOR_FLAGS(penwick::TextStorage::EditMask)
