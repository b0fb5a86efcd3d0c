#pragma once

#include "platform/text/AttributedText.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

class RichTextCodec;

// A template body as the web editor writes it back: the RTF (the image-carrying form when the
// text holds images) and the annotations side-car that describes the same text. The two are
// always written together, so annotations of an earlier body never apply to a new one.
struct RegeneratedBody {
    QByteArray rtf;
    std::optional<QByteArray> annotations; // nothing when the text has no structure to describe
    friend bool operator==(const RegeneratedBody&, const RegeneratedBody&) = default;
};

// HTML for mounting a body that exists only as RTF: the RTF (or its image-carrying form) read
// with its annotations and written by the HTML serializer. Nothing when the bytes are neither
// form or the HTML is empty.
std::optional<QString> htmlFromRTF(const RichTextCodec& codec, const QByteArray& rtf,
                                   const std::optional<QByteArray>& annotationsData);

// The body for the page's HTML, read by the program's HTML reader. Nothing when the reader or
// the writer fails. An HTML without text ("<p></p>", the page's empty document) gives the body
// of an empty text: an emptied document is a body like any other.
std::optional<RegeneratedBody> rtfFromHTML(const RichTextCodec& codec, const QString& html);

// The body of `text`.
std::optional<RegeneratedBody> bodyFromText(const RichTextCodec& codec, AttributedText text);

} // namespace penwick
