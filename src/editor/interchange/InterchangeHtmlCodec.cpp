#include "editor/interchange/InterchangeHtmlCodec.h"

#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/HTMLTreeConverter.h"

namespace penwick {

QString InterchangeHtmlCodec::writeHtml(const AttributedText& text,
                                        const DocumentAnnotations& annotations) const {
    return HTMLSerializer::serialize(text, annotations);
}

std::optional<AttributedText> InterchangeHtmlCodec::readHtml(const QByteArray& data) const {
    return HTMLTreeConverter::convert(data);
}

} // namespace penwick
