#pragma once

#include "platform/text/AttributedText.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

class RichTextCodec;

// The plain body of a stored rich form: the one plain-text form (PlainText::of) of the text the
// form holds, so a body made from the web editor's HTML and one made from the native editor's
// RTF agree. Nothing when the form cannot be read; the caller keeps what it has.
namespace PlainBody {

// The web editor's HTML as the program's HTML reader reads it. An HTML that holds no text
// ("<p></p>", the page's empty document) is an empty text, not a failure.
std::optional<AttributedText> readHTML(const QString& html);

std::optional<QString> ofHTML(const QString& html);
// RTF or its image-carrying container, with the annotations side-car that gives it its lists.
std::optional<QString> ofRichBody(const RichTextCodec& codec, const QByteArray& richBody,
                                  const std::optional<QByteArray>& annotationsData);

} // namespace PlainBody

} // namespace penwick
