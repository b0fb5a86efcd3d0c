#pragma once

#include "platform/text/Rtf.h"

namespace penwick {

// The image-carrying form of rich text: one flat container holding the RTF and every
// attachment it refers to (images, rules, tables), so nothing is lost that RTF alone cannot
// carry. Layout: the 8-byte magic "PWRTFD\0\1", then a CBOR map
//   {"rtf": bytes, "attachments": [{"kind", "mimeType", "fileName", "width", "height",
//                                   "contents"}, …]}
// where attachment n is the one the RTF's reference n names. An image attachment beyond
// ImageLimits reads as a refusedImage placeholder: it keeps its place and bytes, and is never
// decoded.
class RichTextPackage {
public:
    static constexpr qsizetype MaxPackageBytes = 256 * 1024 * 1024;
    static constexpr qsizetype MaxAttachments = 10000;

    static QByteArray write(const AttributedText& text);
    static bool isPackage(const QByteArray& data);
    static std::optional<AttributedText> read(const QByteArray& data, QString* error = nullptr);

    // What callers that accept "RTFD or RTF" use: a package, else plain RTF.
    static std::optional<AttributedText> readAny(const QByteArray& data, QString* error = nullptr);
    // Whether `text` needs the package form to keep everything.
    static bool needsPackage(const AttributedText& text);
};

} // namespace penwick
