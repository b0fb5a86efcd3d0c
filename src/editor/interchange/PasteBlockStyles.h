#pragma once

#include "platform/text/TextAttributes.h"

#include <QColor>

namespace penwick::PasteBlockStyles {

// The look the text interpreters give the blocks they recognise in pasted content, so a heading,
// quote or code block looks the same whichever format it came in.

// Levels 1-3 bold at 28, 22 and 18 points; 4-6 semibold at 16, 14 and 13; any other level
// 13 point semibold.
TextFont headingFont(qint64 level);

// Quoted text: #4A4A4F, indented 20 points, 4 points before and after.
QColor quoteColor();
ParagraphStyle quoteParagraphStyle();

// Code blocks: the 12 point monospaced system font, indented 16 points, 6 before and after.
TextFont codeBlockFont();
ParagraphStyle codeBlockParagraphStyle();

// The 13 point system font with a change, as inline spans use it.
TextFont bodyFont();

} // namespace penwick::PasteBlockStyles
