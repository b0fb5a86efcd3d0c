#include "webeditor/core/WebEditorConversions.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/RichTextCodec.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/HTMLTreeConverter.h"

#include <QRegularExpression>

namespace penwick {

namespace {

// Whether the HTML holds nothing a reader could turn into text: only tags, white space and
// entities for white space. Images and rules are content.
bool holdsNoText(const QString& html) {
    static const QRegularExpression content(QStringLiteral("<\\s*(img|hr)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (content.match(html).hasMatch()) {
        return false;
    }
    QString stripped = html;
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    stripped.remove(tags);
    stripped.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return stripped.trimmed().isEmpty();
}

} // namespace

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
    std::optional<AttributedText> text = HTMLTreeConverter::convert(html);
    if (!text || text->isEmpty()) {
        if (!holdsNoText(html)) {
            return std::nullopt;
        }
        text = AttributedText();
    }
    return bodyFromText(codec, std::move(*text));
}

} // namespace penwick
