#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "platform/text/AttributedText.h"

#include <QString>

namespace penwick::MarkdownSerializer {

// Writes attributed text as Markdown, one line per paragraph, for "Copy as Markdown". Headings,
// code blocks, quotes and task items come from `annotations` (ranges relative to the start of
// `text`); bullet and numbered items from their marker text ("• ", "12. "); bold, italic,
// strikethrough and monospaced runs become "**", "*", "~~" and "`"; links with an http, https
// or mailto target become "[text](url)", others are dropped and their text kept; a line
// separator becomes a hard break. Code block lines are written as they are, and nothing else is
// escaped. List nesting is not written.
//
// Stateless and safe to call from any thread. Never throws; empty text gives "".
QString serialize(const AttributedText& text, const DocumentAnnotations& annotations);

} // namespace penwick::MarkdownSerializer
