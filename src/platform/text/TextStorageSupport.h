#pragma once

#include "platform/text/AttributedText.h"

// Rules shared by the TextStorage implementations; not for use outside the text layer.
namespace penwick::textsupport {

// "\r\n", "\r" and U+2029 become "\n", each "\n" keeping the attributes of the terminator.
AttributedText normalizedLineEnds(const AttributedText& text);

// Gives every paragraph of `text` the ParagraphStyle of its first character (or none).
void settleParagraphStyles(AttributedText& text);

} // namespace penwick::textsupport
