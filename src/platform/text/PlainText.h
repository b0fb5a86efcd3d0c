#pragma once

#include "platform/text/AttributedText.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace penwick::PlainText {

// The one plain-text form of rich text: what a reader of the rich text sees, written as plain
// text. Every stored plain body, every text/plain flavour and every text counted or sent on goes
// through it, so both editors, copies, expansions and counts agree.
//
//  - One line per paragraph, paragraphs joined by "\n" and never padded: an empty paragraph the
//    user typed is one empty line. "\r\n", "\r" and U+2029 end a paragraph; a line break inside
//    one (U+2028, "\v", U+0085) is "\n" too.
//  - List items keep their marker text ("• ", "◦ ", "1. ", "a. ", "☐ "), numbered as the list
//    shows it, and are indented by two spaces for each level below the first
//    ("penwick.listLevel").
//  - Links are their text; character formatting leaves no trace.
//  - A table attachment is its rows, one line each, cells separated by a tab; the column titles
//    come first when any is set.
//  - Images, rules and other attachments are left out; a paragraph that held nothing else is
//    left out with its line, so the text does not gain blank lines for them.
QString of(const AttributedText& text);

// The lines of a table attachment's contents (its JSON: "columns" with "title", "rows" of cells
// with "content"): as of() writes the table, or nothing when the bytes hold no table.
std::optional<QString> ofTable(const QByteArray& contents);

// A character that ends a line of plain text: a paragraph's end or a line break inside one.
bool endsLine(QChar c);

// The words of a plain text, as the editor shows and a template stores them: the maximal runs
// of characters without the Unicode White_Space property (so line breaks and tabs separate
// words too), less the runs that are no word to a reader: list markers (a bullet glyph or a
// task box anywhere, "12." at the start of a line) and runs of punctuation alone ("—", "...").
qint64 wordCount(QStringView text);

} // namespace penwick::PlainText
