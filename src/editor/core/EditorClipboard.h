#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "platform/text/AttributedText.h"

#include <QString>

namespace penwick {

// The formats the editor exchanges through the clipboard and drag and drop.
namespace ClipboardFormat {
// Our own type: the UTF-8 JSON annotations of the copied text, beside its RTF.
inline const QString Own = QStringLiteral("com.vantu.penwick.clipboard");
inline const QString Rtf = QStringLiteral("text/rtf");
inline const QString RtfAlternative = QStringLiteral("application/rtf");
inline const QString Package = QStringLiteral("application/x-penwick-rtfd");
inline const QString Html = QStringLiteral("text/html");
inline const QString Plain = QStringLiteral("text/plain");
// The custom formats of Chromium-based programs (Slack's desktop client among them), packed in
// one entry under the first name on Linux and the second elsewhere.
inline const QString WebCustomData = QStringLiteral("chromium/x-web-custom-data");
inline const QString WebCustomDataAlternative = QStringLiteral("org.chromium.web-custom-data");
// Slack's rich-text delta: a key of the web custom data, or a format of its own.
inline const QString SlackDelta = QStringLiteral("slack/texty");
} // namespace ClipboardFormat

// Longest pasted content taken whole, in UTF-16 code units.
inline constexpr qsizetype MaxPasteLength = 500000;
// Largest image read from the clipboard or a dropped file.
inline constexpr qint64 MaxPasteImageBytes = 10 * 1024 * 1024;
// Longest side of an image read from the clipboard or a dropped file, read from its header before
// decoding: a few kilobytes of compressed pixels can claim gigabytes once decoded.
inline constexpr int MaxPasteImageSide = 8192;

// `text` cut to at most `maxLength` code units without splitting a surrogate pair.
AttributedText truncatedAtCodePoint(const AttributedText& text, qsizetype maxLength);

// Entries cut to [0, length); entries left empty are dropped.
DocumentAnnotations clippedAnnotations(const DocumentAnnotations& annotations, qint64 length);

} // namespace penwick
