#include "editor/interchange/PlainBody.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/RichTextCodec.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "platform/text/PlainText.h"

#include <QRegularExpression>

namespace penwick::PlainBody {

namespace {

// Whether the HTML holds nothing a reader could turn into text: only tags, white space and
// entities for white space. Images and rules are content.
bool holdsNoText(const QString& html) {
    static const QRegularExpression content(QStringLiteral("<\\s*(img|hr)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (content.match(html).hasMatch())
        return false;
    QString stripped = html;
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    stripped.remove(tags);
    stripped.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return stripped.trimmed().isEmpty();
}

} // namespace

std::optional<AttributedText> readHTML(const QString& html) {
    std::optional<AttributedText> text = HTMLTreeConverter::convert(html);
    if (text && !text->isEmpty())
        return text;
    if (holdsNoText(html))
        return AttributedText();
    return std::nullopt;
}

std::optional<QString> ofHTML(const QString& html) {
    if (const auto text = readHTML(html))
        return PlainText::of(*text);
    return std::nullopt;
}

std::optional<QString> ofRichBody(const RichTextCodec& codec, const QByteArray& richBody,
                                  const std::optional<QByteArray>& annotationsData) {
    std::optional<AttributedText> text = codec.readAny(richBody);
    if (!text)
        return std::nullopt;
    DocumentAnnotations::decode(annotationsData).apply(*text);
    return PlainText::of(*text);
}

} // namespace penwick::PlainBody
