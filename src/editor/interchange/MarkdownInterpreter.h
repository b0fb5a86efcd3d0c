#pragma once

#include "platform/text/AttributedText.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace penwick::MarkdownInterpreter {

// Turns pasted plain text written with Markdown syntax into the editor's structure, line by
// line: headings, block quotes, fenced code, task, bullet and numbered items, and the inline
// spans bold, italic, strikethrough, code and links. It is deliberately not a full CommonMark
// parser: the syntax people type into chat and notes is taken literally (indented items stay
// text), and list items become marker text ("• ", "1. ", "☐ ") without list
// attributes. What it shares with CommonMark is what MarkdownSerializer writes: spans nest and
// pair by CommonMark's rules, code spans take any number of backticks, one blank line only
// separates blocks, a line ending in two spaces breaks without ending its paragraph, and a
// fence counts only when a closing fence follows (text never vanishes into a fence nothing
// closes). A backslash before ASCII punctuation outside code is an escape, as in CommonMark;
// the escapes Markdown writers use to keep syntax as text ("\# x", "1\. x", "\*x\*") make a
// paste Markdown, others ("\d+\.\d+") do not. Every run starts from the editor's default
// typing attributes.
//
// Stateless and safe to call from any thread. Never throws.

// The new text, or nothing when the text does not look like Markdown, nothing Markdown-specific
// was found, or the result would be empty. Only the plain string of `pasted` is read.
std::optional<AttributedText> interpret(const AttributedText& pasted);
std::optional<AttributedText> interpret(const QString& text);

// The cheap test run first: a numbered-item pattern ("12. "), any Markdown marker or a
// backslash before ASCII punctuation anywhere.
bool looksLikeMarkdown(QStringView text);

struct InlineResult {
    AttributedText text;
    bool hasSpan = false;   // at least one bold, strikethrough, italic, code or link span
    bool hasEscape = false; // at least one escape that keeps Markdown syntax as text
};
// One line's inline spans. Links keep only http, https and mailto targets (a target without a
// scheme is taken as https); a rejected link stays text and is logged.
InlineResult parseInline(const QString& line);

struct OrderedItem {
    qint64 number = 0;
    QString rest; // everything after "N. ", untrimmed
};
// "N. rest" with ASCII digits that fit a signed 64-bit integer, the full stop and one space.
std::optional<OrderedItem> parseOrderedItem(QStringView line);

} // namespace penwick::MarkdownInterpreter
