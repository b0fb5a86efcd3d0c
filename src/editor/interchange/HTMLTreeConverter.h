#pragma once

#include "platform/text/AttributedText.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

// The program's own reader of HTML: parses it (gumbo) and walks the body into attributed text
// that carries the editor's structure — headings, code blocks, quotes, list and task items with
// their markers written as text, links, inline formatting and embedded images. It reads back
// what HTMLSerializer writes, except superscript, subscript and marks, which come back plain,
// and what other programs write: every block-level boundary (a rule, a table, a caption, a
// form control, an element styled as a block) ends a line; Word's list paragraphs, Google
// Docs' checkbox items and items that only wrap a nested list become the editor's list items;
// a link's target may come from Slack's data-stringify-link; and the Windows clipboard's
// header of offsets is taken off before the HTML is read.
//
// Everything it reads comes from outside (the clipboard, imports, other programs), so it works
// within limits: the input's size (InterchangeLimits), the nesting and cost of the parse
// (ParsedHtml), 100 levels of elements below the body, and images only from data: URIs whose
// bytes and pixels pass ImageLimits before they are decoded. It never reads a file or the
// network, and keeps links only of the schemes the editor allows.
//
// A result's first character carries "penwick.preAnnotated": the text is already in the
// editor's form, so the paste rules take its structure as final. Nothing is thrown; input it
// cannot use gives nothing (logged in the editor category), and the caller falls back.
namespace HTMLTreeConverter {

// Bytes as another program wrote them: a byte-order mark, then a declared charset, then UTF-8
// when valid, else Windows-1252 (HtmlDecoding).
std::optional<AttributedText> convert(const QByteArray& data);
std::optional<AttributedText> convert(const QString& html);

} // namespace HTMLTreeConverter

} // namespace penwick
