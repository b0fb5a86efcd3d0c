#pragma once

#include "platform/text/AttributedText.h"

#include <QString>

#include <optional>

namespace penwick::RichTextInterpreter {

// Normalises pasted rich text (RTF, HTML as a rich-text reader renders it, archived attributed
// text) into the editor's structure, paragraph by paragraph: list items become marker text
// ("• ", "1. ") without list attributes, paragraphs in large fonts headings, all-monospaced
// paragraphs code blocks, and indented paragraphs quotes. Everything else stays as pasted.
//
// Stateless and safe to call from any thread. Never throws; the input is never changed.

// Paragraphs beyond this many are left as pasted.
inline constexpr int MaxParagraphs = 5000;

// A rewritten copy, or nothing when the input is empty or no paragraph was rewritten.
std::optional<AttributedText> interpret(const AttributedText& pasted);

// Rewrites the list item `paragraph` (terminator included) of `text` when its first character
// carries a list type: a bullet list gets "• ", any other list the next value of
// `runningNumber`, the old marker goes, and the paragraph loses its list attributes and
// indentation. Returns the paragraph's new length, or nothing when it is no list item.
std::optional<qsizetype> convertListParagraph(TextRange paragraph, AttributedText& text,
                                              int& runningNumber);

// A list item's text without its leading marker: spaces and tabs, then a bullet glyph
// ("•", "⁃", "◦", "▪", "–", "—"), a box ("☐", "☑", "☒"), the editor's own ordered label of the
// item's list ("a. ", "iv. ") or digits with a full stop, and the spaces and tabs after it.
QString stripListMarker(const QString& text, bool ordered = true);

// Mark `paragraph` of `text` as a heading (by the font size at its first character: 26 points
// and up level 1, 20 level 2, 16 level 3, 15 level 4) or as a quote (head indent above 10
// points, no list). Each returns whether it marked the paragraph.
bool applyHeading(TextRange paragraph, AttributedText& text);
bool applyBlockQuote(TextRange paragraph, AttributedText& text);

} // namespace penwick::RichTextInterpreter
