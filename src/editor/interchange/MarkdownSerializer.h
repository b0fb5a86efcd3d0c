#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "platform/text/AttributedText.h"

#include <QString>

namespace penwick::MarkdownSerializer {

// Writes attributed text as Markdown for "Copy as Markdown", in a form that MarkdownInterpreter
// and CommonMark readers both read back to the same structure. Headings, code blocks, quotes
// and task items come from `annotations` (ranges relative to the start of `text`); bullet and
// numbered items from their marker text ("• ", "12. "). Blocks are set apart by a blank line,
// items of one list follow each other directly, and every empty paragraph between blocks is one
// more blank line. Code blocks are fenced with more backticks than their text holds in a row.
// Bold, italic, strikethrough and monospaced text become "**", "*", "~~" and code spans, nested
// so a span stays open across every run that keeps it, with white space outside the markers;
// links with an http, https or mailto target become "[text](url)", others are dropped and their
// text kept; a line separator becomes a hard break. Text that would read as Markdown syntax
// ("- x", "1. x", "# x", "*x*", "<b>", "&amp;") is escaped with backslashes where it would, so
// it reads back as the same text. List nesting is not written.
//
// Stateless and safe to call from any thread. Never throws; empty text gives "".
QString serialize(const AttributedText& text, const DocumentAnnotations& annotations);

} // namespace penwick::MarkdownSerializer
