#pragma once

#include "platform/text/TextStorage.h"

#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>

#include <optional>

class QTextDocument;

namespace penwick {

// A TextStorage over the live QTextDocument of a QTextEdit.
//
// Mapping: standard character keys become the char format's own properties (so QTextEdit
// draws them); the other keys, penwick.* ones included, become user properties of the char
// format; an attachment is a custom text object (objectType() == AttachmentObjectType) on its
// U+FFFC character; a ParagraphStyle becomes the block format. The document's block separators
// read as "\n" and its implicit final block is not part of the text. Lists and tables stay
// marker text and one-character objects: no QTextList or QTextTable is made.
//
// Attachments are laid out and drawn by a TextAttachmentObject unless the view registered its
// own handler for AttachmentObjectType first.
//
// Edits made through this interface are one undo step per batch. Edits the view makes itself
// (typing, undo) are reported through `edited` as well.
class DocumentTextStorage final : public TextStorage {
    Q_OBJECT
public:
    static constexpr int AttachmentObjectType = QTextFormat::UserObject + 1;

    explicit DocumentTextStorage(QTextDocument* document, QObject* parent = nullptr);
    ~DocumentTextStorage() override;

    QTextDocument* document() const { return m_document; }
    AttributedText attributedText() const override;

    // The char format that carries `attributes` (ParagraphStyle aside), e.g. for the view's
    // current char format, and the way back.
    static QTextCharFormat charFormat(const TextAttributes& attributes);
    static TextAttributes attributes(const QTextCharFormat& format);
    static QTextBlockFormat blockFormat(const std::optional<ParagraphStyle>& style);
    static std::optional<ParagraphStyle> paragraphStyle(const QTextBlockFormat& format);

protected:
    void replaceCharacters(TextRange range, const AttributedText& text) override;
    void writeAttributes(qsizetype location, const AttributedText& segment) override;
    void batchStarted() override;
    void batchFinished() override;

private:
    AttributedText read() const;
    AttributedText read(qsizetype from, qsizetype to) const;
    // Brings the cached text up to date after a change of the document that touched
    // [position, position + added) of the new text: only the blocks around it are read again.
    void refreshCache(qsizetype position, qsizetype added);
    void onContentsChange(int position, int removed, int added);
    qsizetype documentLength() const;

    QPointer<QTextDocument> m_document;
    QTextCursor m_cursor;
    mutable std::optional<AttributedText> m_cache;
    qsizetype m_knownLength = 0;
    bool m_applying = false;
};

} // namespace penwick
