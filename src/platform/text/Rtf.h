#pragma once

#include "platform/text/AttributedText.h"
#include "platform/text/ImageLimits.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace penwick {

// Hard caps that keep a hostile or broken document from exhausting memory or the stack.
struct RtfLimits {
    qsizetype maxInputBytes = 64 * 1024 * 1024;
    int maxGroupDepth = 128;
    // Per picture: its bytes (after hex decoding), and its pixel size a side as its header
    // declares it. A picture beyond either is never decoded.
    qsizetype maxImageBytes = ImageLimits::DefaultMaxBytes;
    int maxImagePixels = ImageLimits::DefaultMaxPixels;
};

struct RtfReadOptions {
    RtfLimits limits;
    // Supplies the attachment a package's RTF refers to by number.
    std::function<std::optional<TextAttachment>(int index)> attachments;
};

enum class RtfAttachmentMode {
    EmbedImages, // PNG/JPEG images as pictures; other attachments are left out
    References,  // every attachment as a numbered reference, for RichTextPackage
};

struct RtfWriteOptions {
    RtfAttachmentMode attachments = RtfAttachmentMode::EmbedImages;
    // False: text in the system's font names no font (no default font either), so the program
    // it is pasted into gives it its own; a family a run names is still written.
    bool nameDefaultFont = true;
};

// Reads RTF as word processors, browsers and text tools write it. What AttributedText can
// carry is kept (fonts, colours, underline, strikethrough, super/subscript, links, paragraph
// layout, PNG and JPEG pictures within the image limits); unknown destinations are skipped.
// Lists come in the editor's list form (see TextLists.h): a marker in place of the producer's
// label, and the list level and type on the paragraph. The words of footnotes and endnotes
// follow the document as paragraphs of their own, each starting with its mark; the words of a
// text box follow the paragraph that anchors the box. Every character that reads as a
// paragraph end in the text is a real paragraph end, and the text is valid UTF-16.
class RtfReader {
public:
    using Options = RtfReadOptions;

    // nullopt when the data is not RTF or breaks a limit; `error` then says why (for logs).
    static std::optional<AttributedText>
    read(const QByteArray& rtf, const RtfReadOptions& options = {}, QString* error = nullptr);
    static bool looksLikeRtf(const QByteArray& data);
};

// Writes RTF that word processors and text tools read. List items in the editor's form go
// out as the word processors' lists, their markers as the label for readers without lists.
class RtfWriter {
public:
    using Options = RtfWriteOptions;

    // `referenced` receives the attachments written as references, in number order.
    static QByteArray write(const AttributedText& text, const RtfWriteOptions& options = {},
                            QList<TextAttachment>* referenced = nullptr);
};

} // namespace penwick
