#pragma once

#include "translation/MarkerText.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace penwick {

// Turns rich text into marker-annotated text (see MarkerText.h). The editor's structure comes from
// the text's attributes and, when given, from the annotations side-car, which is consulted first.
//
// Inline formatting (bold, italic, underline, strikethrough, super/subscript, monospace, a colour
// other than the default text colour, a background colour, a link) becomes numbered marker pairs;
// formatting that covers a whole paragraph is kept on the paragraph instead, except a link. Code-
// block paragraphs, mentions, emoji and images become tokens, and so does any source text that a
// consumer would read as one of our markers ("<pw1>" typed by the user), so it comes back as typed.
//
// Line ends are normalised first: "\r\n" and a lone "\r" become "\n", so paragraph breaks and the
// soft-separator flags stay aligned. Never fails and writes no log line.
class SegmentExtractor {
public:
    SegmentExtractor() = delete;

    static ExtractionResult extract(const AttributedText& text,
                                    const std::optional<QByteArray>& annotationsData,
                                    MarkerStyle style);

    // The MIME type of an image file name by its extension, ignoring case; none for other names.
    static std::optional<QString> mimeType(const QString& fileName);

    // Whether one grapheme counts as an emoji: a single code point with the Unicode Emoji property
    // at U+003A or above (so digits, "#" and "*" alone are not), or several code points any of
    // which has the property.
    static bool isEmoji(QStringView grapheme);

    // Whether the colour differs from the default text colour #1D1D1F by more than 0.02 in any of
    // red, green and blue (sRGB); alpha is not compared. No colour is the default.
    static bool isNonDefaultTextColor(const std::optional<QColor>& color);
};

} // namespace penwick
