#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "platform/text/AttributedText.h"

#include <QString>

#include <optional>
#include <utility>

class QMimeData;

namespace penwick {

class HtmlCodec;
class RichTextCodec;

// The formats the editor exchanges through the clipboard and drag and drop.
namespace ClipboardFormat {
// Our own type: the UTF-8 JSON annotations of the copied text, beside its RTF.
inline const QString Own = QStringLiteral("com.vantu.penwick.clipboard");
inline const QString Rtf = QStringLiteral("text/rtf");
inline const QString RtfAlternative = QStringLiteral("application/rtf");
inline const QString Package = QStringLiteral("application/x-penwick-rtfd");
inline const QString Html = QStringLiteral("text/html");
inline const QString Plain = QStringLiteral("text/plain");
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

// The copied text in four flavours: our own type (annotations, written even when empty), RTF
// (with `codec`), HTML (with `html`) and plain text.
QMimeData* makeClipboardData(const AttributedText& copied, const RichTextCodec* codec,
                             const HtmlCodec* html = nullptr);

// The HTML the clipboard offers for `copied`: the fragment `html` writes, led by a declaration
// of its charset so that programs which assume another read it right.
QString clipboardHtml(const AttributedText& copied, const DocumentAnnotations& annotations,
                      const HtmlCodec& html);

// Reads what the clipboard offers as attributed text, with the label of the representation
// used: "rtfd", "rtf", "html" or "plain". HTML is read only through `html`, from the bytes as
// the other program wrote them; HTML it cannot read falls back to the plain text beside it.
// Plain text takes `typingAttributes`.
std::pair<std::optional<AttributedText>, QString>
readPasteboard(const QMimeData& data, const TextAttributes& typingAttributes,
               const RichTextCodec* codec, const HtmlCodec* html = nullptr);

// The RTF (or package) our own type travels with, else the plain text in `typingAttributes`.
std::optional<AttributedText> readOwnContent(const QMimeData& data,
                                             const TextAttributes& typingAttributes,
                                             const RichTextCodec* codec);

// Entries cut to [0, length); entries left empty are dropped.
DocumentAnnotations clippedAnnotations(const DocumentAnnotations& annotations, qint64 length);

} // namespace penwick
