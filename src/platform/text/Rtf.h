#pragma once

#include "platform/text/AttributedText.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace penwick {

// Hard caps that keep a hostile or broken document from exhausting memory or the stack.
struct RtfLimits {
    qsizetype maxInputBytes = 64 * 1024 * 1024;
    int maxGroupDepth = 128;
    qsizetype maxImageBytes = 16 * 1024 * 1024; // per picture, decoded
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
};

// Reads RTF as word processors, browsers and text tools write it. What AttributedText can
// carry is kept (fonts, colours, underline, strikethrough, super/subscript, links, paragraph
// layout, PNG and JPEG pictures); unknown destinations are skipped.
class RtfReader {
public:
    using Options = RtfReadOptions;

    // nullopt when the data is not RTF or breaks a limit; `error` then says why (for logs).
    static std::optional<AttributedText>
    read(const QByteArray& rtf, const RtfReadOptions& options = {}, QString* error = nullptr);
    static bool looksLikeRtf(const QByteArray& data);
};

class RtfWriter {
public:
    using Options = RtfWriteOptions;

    // `referenced` receives the attachments written as references, in number order.
    static QByteArray write(const AttributedText& text, const RtfWriteOptions& options = {},
                            QList<TextAttachment>* referenced = nullptr);
};

} // namespace penwick
