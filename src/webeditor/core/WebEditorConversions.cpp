#include "webeditor/core/WebEditorConversions.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/RichTextCodec.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/PlainBody.h"

namespace penwick {

std::optional<QString> htmlFromRTF(const RichTextCodec& codec, const QByteArray& rtf,
                                   const std::optional<QByteArray>& annotationsData) {
    std::optional<AttributedText> text = codec.readAny(rtf);
    if (!text) {
        return std::nullopt;
    }
    const DocumentAnnotations annotations = DocumentAnnotations::decode(annotationsData);
    annotations.apply(*text);
    QString html = HTMLSerializer::serialize(*text, annotations);
    if (html.isEmpty()) {
        return std::nullopt;
    }
    return html;
}

std::optional<RegeneratedBody> bodyFromText(const RichTextCodec& codec, AttributedText text) {
    if (!text.isEmpty()) {
        text.removeAttribute(TextKey::PreAnnotated, text.fullRange());
    }
    const bool hasImages = text.string().contains(AttachmentCharacter);
    std::optional<QByteArray> rtf = hasImages ? codec.writeRtfd(text) : codec.writeRtf(text);
    if (!rtf) {
        return std::nullopt;
    }
    const DocumentAnnotations annotations = DocumentAnnotations::extract(text);
    std::optional<QByteArray> encoded;
    if (annotations != DocumentAnnotations{}) {
        encoded = annotations.encoded();
    }
    return RegeneratedBody{*rtf, encoded};
}

std::optional<RegeneratedBody> rtfFromHTML(const RichTextCodec& codec, const QString& html) {
    std::optional<AttributedText> text = PlainBody::readHTML(html);
    if (!text) {
        return std::nullopt;
    }
    return bodyFromText(codec, std::move(*text));
}

} // namespace penwick
