#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "platform/text/AttributedText.h"

#include <QString>

namespace penwick {

// The program's one writer of HTML: attributed text and its annotations side-car become an HTML
// fragment (no document wrapper, head, charset or style sheet), the form the clipboard, the
// pasteboard writers and the web editor exchange. HTMLTreeConverter reads it back.
//
// Block structure (headings, code blocks, quotes, lists, tasks) comes from the annotations and
// from list markers written in the text; inline formatting from each run's attributes. Stateless,
// never fails, logs nothing: what cannot be written (an attachment without image bytes, an image
// over MaxImageBytes, a link of another scheme than http, https or mailto) is left out, the text
// of such a link kept.
namespace HTMLSerializer {

// Larger images are left out, so a copy never puts megabytes of Base64 on the clipboard.
inline constexpr qsizetype MaxImageBytes = 1'048'576;

// Empty for an empty text, and for a text of nothing but blank paragraphs. `editorSize`: whether
// paragraphs carry the editor's text size (13 px); without it, for a paste into another
// program, they take that program's own.
QString serialize(const AttributedText& text, const DocumentAnnotations& annotations,
                  bool editorSize = true);

} // namespace HTMLSerializer

} // namespace penwick
