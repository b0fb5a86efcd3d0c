#include "crossapp/TemplateFormatting.h"

#include "crossapp/PasteService.h"
#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "model/TemplateContent.h"

#include <QRegularExpression>

namespace penwick {

namespace {

// Keys that change nothing a program receiving the text would show: the paste pipeline's and
// the editor's own drawing.
bool isTransient(const QString& key) {
    return key == TextKey::PasteSource || key == TextKey::PreAnnotated ||
           key == TextKey::PiiHighlight || key == TextKey::RoundedHighlight;
}

bool isFormatting(const QString& key, const QVariant& value) {
    if (isTransient(key))
        return false;
    if (key == TextKey::Font) {
        if (!value.canConvert<TextFont>())
            return true;
        const TextFont font = value.value<TextFont>();
        return !font.family.isEmpty() || font.pointSize != 0 || font.weight != TextFont::Regular ||
               font.italic || font.monospace;
    }
    if (key == TextKey::UnderlineStyle || key == TextKey::StrikethroughStyle ||
        key == TextKey::Superscript)
        return value.toInt() != 0;
    if (key == TextKey::Link)
        return !value.toString().isEmpty() || value.toUrl().isValid();
    if (key == TextKey::ParagraphStyle)
        return !value.canConvert<ParagraphStyle>() ||
               value.value<ParagraphStyle>() != ParagraphStyle();
    // Colours, attachments, headings, lists, quotes, mentions and whatever else is set.
    return value.isValid();
}

// Tags and styles beyond paragraphs, line breaks and bare spans, which plain text has too.
bool htmlCarriesFormatting(const QString& html) {
    static const QRegularExpression formatting(
        QStringLiteral("<(?!/?(?:p|br|div|span)\\b)[a-z]|\\bstyle\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    return formatting.match(html).hasMatch();
}

} // namespace

AttributedText withoutEditorDefaults(const AttributedText& text) {
    AttributedText out = text;
    const TextFont editorFont = EditorContext::defaultFont();
    const QColor editorColor = EditorContext::defaultTextColor();
    const ParagraphStyle editorParagraph = EditorContext::defaultParagraphStyle();
    text.enumerateRuns(text.fullRange(), [&](TextRange range, const TextAttributes& attributes) {
        if (const auto font = attributes.value(TextKey::Font); font.canConvert<TextFont>()) {
            TextFont value = font.value<TextFont>();
            if (value.family.isEmpty() && value.pointSize == editorFont.pointSize) {
                value.pointSize = 0;
                out.addAttribute(TextKey::Font, QVariant::fromValue(value), range);
            }
        }
        if (const auto color = attributes.value(TextKey::ForegroundColor);
            color.canConvert<QColor>() && color.value<QColor>().rgba() == editorColor.rgba())
            out.removeAttribute(TextKey::ForegroundColor, range);
        if (const auto style = attributes.value(TextKey::ParagraphStyle);
            style.canConvert<ParagraphStyle>() && style.value<ParagraphStyle>() == editorParagraph)
            out.removeAttribute(TextKey::ParagraphStyle, range);
        return true;
    });
    return out;
}

bool carriesFormatting(const AttributedText& text) {
    const AttributedText pasted = withoutEditorDefaults(text);
    bool found = false;
    pasted.enumerateRuns(pasted.fullRange(), [&](TextRange, const TextAttributes& attributes) {
        for (auto it = attributes.begin(); it != attributes.end() && !found; ++it)
            found = isFormatting(it.key(), it.value());
        return !found;
    });
    return found;
}

bool carriesFormatting(const TemplateContent& content, const PasteConverters& converters) {
    // Headings, lists, mentions and the like that the rich form cannot carry itself.
    if (!DocumentAnnotations::decode(content.annotationsData).isEmpty())
        return true;
    std::optional<AttributedText> rich;
    if (content.richBodyHTML && !content.richBodyHTML->trimmed().isEmpty()) {
        // The HTML goes to the target as it stands: what the reader leaves out of it (a style
        // it does not know) counts too.
        if (htmlCarriesFormatting(*content.richBodyHTML) || !converters.read)
            return htmlCarriesFormatting(*content.richBodyHTML);
        rich = converters.read(*content.richBodyHTML);
    } else {
        const std::optional<QByteArray>& source =
            content.richBodyOriginal ? content.richBodyOriginal : content.richBody;
        if (!source)
            return false;
        if (converters.readRtfd)
            rich = converters.readRtfd(*source);
        if (!rich && converters.readRtf)
            rich = converters.readRtf(*source);
    }
    return !rich || carriesFormatting(*rich);
}

} // namespace penwick
