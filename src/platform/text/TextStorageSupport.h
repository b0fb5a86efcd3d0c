#pragma once

#include "platform/text/AttributedText.h"

// Rules shared by the TextStorage implementations; not for use outside the text layer.
namespace penwick::textsupport {

// "\r\n", "\r" and U+2029 become "\n", each "\n" keeping the attributes of the terminator;
// U+FDD0 and U+FDD1 (the live document's frame marks) are dropped.
AttributedText normalizedLineEnds(const AttributedText& text);

// The attributes of characters typed in place of `range`: those of its first character, or
// for an insertion of the character before it (else after it). An attachment stays with its
// own character.
TextAttributes insertionAttributes(const AttributedText& text, TextRange range);

// Gives every paragraph of `text` the ParagraphStyle of its first character (or none).
void settleParagraphStyles(AttributedText& text);

// How many characters the live-document storage has converted from its document so far: lets
// tests see that an edit reads what it touched, not the whole document.
void noteCharactersRead(qsizetype count);
qsizetype charactersRead();

} // namespace penwick::textsupport
