#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick::HtmlDecoding {

// The text of HTML bytes as another program wrote them, tried in an order where each step can
// decide: a byte-order mark (UTF-8, UTF-16); UTF-16 without one, told by its zero bytes; the
// charset the document declares in a <meta> near its start; UTF-8 when the bytes are valid
// UTF-8; else Windows-1252, which every byte sequence decodes in (and which browsers read
// "iso-8859-1" and "us-ascii" as). Never fails; empty bytes give an empty string.
QString decode(const QByteArray& data);

// The charset a <meta charset> or <meta http-equiv content="...; charset=..."> among the first
// bytes names, lower-cased as written; nothing when there is none.
std::optional<QByteArray> declaredCharset(const QByteArray& data);

// The HTML of the Windows clipboard's form ("Version:0.9", "StartHTML:…" and the other offset
// lines before the page, as programs under Wine or a shared clipboard pass it on): the bytes
// from StartHTML to EndHTML, or from StartFragment to EndFragment, where the header names them
// within the data, else everything after the header. Data without such a header comes back
// unchanged.
QByteArray withoutClipboardHeader(const QByteArray& data);

// Windows-1252 as browsers decode it: Latin-1 with 0x80–0x9F mapped to the typographic
// characters Windows puts there.
QString fromWindows1252(QByteArrayView data);

} // namespace penwick::HtmlDecoding
