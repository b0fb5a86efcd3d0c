#pragma once

#include "platform/text/AttributedText.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

namespace penwick {

class RichTextCodec;

// Turns what another program put on the clipboard (or dragged in) into one attributed text,
// taking the richest flavour it can read in a fixed order, and names the flavour it used:
//
//   "slack"  Slack's rich-text delta ("slack/texty"), in Chromium's web custom data or on its own
//   "html"   text/html, through the editor's own HTML reader (images only from data: URIs)
//   "rtfd"   our image-carrying RTF container
//   "rtf"    text/rtf or application/rtf
//   "image"  image/png, else image/tiff, as a text holding just that image
//   "plain"  text/plain, in the attributes given
//
// A flavour that is absent, unreadable or reads as empty text passes to the next. When every rich
// flavour offered was refused (nested past the readers' limits, broken) and neither an image nor
// a plain flavour follows, the rich flavour's own words are taken as plain text; the result then
// says the formatting was lost, so the one who pastes can be told. Emoji
// shortcodes (":smile:") become emoji in the rich and the plain text; when only the plain text
// gained emoji by that, it is taken in place of the rich one. The editor takes images before
// this; the text capture reads through it alone. Our own type is read apart (readOwnContent), by
// the editor's paste alone. Stateless, any thread (one call at a time per `data`), never throws;
// every reader works within the caps on outside input of the converters it calls. Logs name
// flavours and sizes, never content.
namespace PasteboardReader {

struct Result {
    std::optional<AttributedText> text;
    QString source; // empty when nothing was read
    // A rich flavour was offered but could not be read: the text is the plain form.
    bool formattingLost = false;
};

// RTF is read only with `codec`; without one the RTF flavours are skipped.
Result read(const QMimeData& data, const TextAttributes& plainAttributes,
            const RichTextCodec* codec);

// Whether `data` holds a flavour read() knows (not whether it parses).
bool offersReadableContent(const QMimeData& data);

// The text our own type travels with: the image-carrying container, else RTF, else the plain
// text in `plainAttributes`.
std::optional<AttributedText> readOwnContent(const QMimeData& data,
                                             const TextAttributes& plainAttributes,
                                             const RichTextCodec* codec);

// The Slack delta JSON on the clipboard, if any.
std::optional<QString> slackDelta(const QMimeData& data);

// The value of `key` in Chromium's web custom data: a little-endian payload size (not 0, at
// most the data's length minus 4), an entry count of 1 to 99, then key and value strings, each a
// length in UTF-16 units (at most 65,536), the units, and 2 bytes of padding after an odd
// length. Nothing when the key is absent or the data is malformed anywhere before it.
std::optional<QString> webCustomDataValue(const QString& key, const QByteArray& data);

} // namespace PasteboardReader

} // namespace penwick
