#include "editor/core/RichTextCodec.h"

#include "platform/text/RichTextPackage.h"
#include "platform/text/Rtf.h"

namespace penwick {

std::optional<AttributedText> PlatformRichTextCodec::readRtf(const QByteArray& data) const {
    return RtfReader::read(data);
}

std::optional<AttributedText> PlatformRichTextCodec::readRtfd(const QByteArray& data) const {
    if (!RichTextPackage::isPackage(data))
        return std::nullopt;
    return RichTextPackage::read(data);
}

std::optional<QByteArray> PlatformRichTextCodec::writeRtf(const AttributedText& text) const {
    return RtfWriter::write(text);
}

std::optional<QByteArray> PlatformRichTextCodec::writeRtfd(const AttributedText& text) const {
    return RichTextPackage::write(text);
}

std::optional<QByteArray>
PlatformRichTextCodec::writeRtfForPaste(const AttributedText& text) const {
    RtfWriteOptions options;
    options.nameDefaultFont = false;
    return RtfWriter::write(text, options);
}

} // namespace penwick
