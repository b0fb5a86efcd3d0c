#include "editor/features/PasteSanitizationExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/core/LinkSafety.h"
#include "editor/extensions/ExtensionSupport.h"
#include "logging/Log.h"

#include <QElapsedTimer>

namespace penwick {

namespace {

QString milliseconds(qint64 nanoseconds) {
    return QString::number(double(nanoseconds) / 1e6, 'f', 1);
}

bool isInteger(const QVariant& value) {
    const int type = value.metaType().id();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
           type == QMetaType::ULongLong;
}

// The default font with the run's bold and italic.
TextFont normalisedFont(const QVariant& value) {
    TextFont font = EditorContext::defaultFont();
    if (value.metaType() == QMetaType::fromType<TextFont>()) {
        const TextFont pasted = value.value<TextFont>();
        if (pasted.isBold())
            font.weight = TextFont::Bold;
        font.italic = pasted.italic;
    }
    return font;
}

// One pass over the runs; a run in a heading or a code block keeps its font.
void normaliseFonts(AttributedText& text) {
    text.transformAttributes(text.fullRange(), [](TextAttributes& attributes) {
        if (attributes.contains(TextKey::Heading) || attributes.contains(TextKey::CodeBlock))
            return;
        attributes.insert(TextKey::Font,
                          QVariant::fromValue(normalisedFont(attributes.value(TextKey::Font))));
    });
}

void stripLinks(AttributedText& text) {
    QList<QPair<TextRange, QString>> removals;
    text.enumerateAttribute(TextKey::Link, text.fullRange(),
                            [&](const QVariant& value, TextRange run) {
                                if (value.isValid() && !isAllowedLink(value))
                                    removals.append({run, linkScheme(value)});
                                return true;
                            });
    for (auto it = removals.crbegin(); it != removals.crend(); ++it) {
        const auto& [range, scheme] = *it;
        text.removeAttribute(TextKey::Link, range);
        Log::warning(Log::Category::editor, QStringLiteral("Stripped non-allowed link from paste"),
                     {{QStringLiteral("scheme"), scheme},
                      {QStringLiteral("range"),
                       QStringLiteral("%1\u2013%2").arg(range.location).arg(range.end())}});
    }
}

void applyParagraphStyles(AttributedText& text) {
    qsizetype location = 0;
    while (location < text.length()) {
        const TextRange paragraph = text.paragraphRange({location, 0});
        if (paragraph.length <= 0)
            break;
        const TextAttributes first = text.attributesAt(paragraph.location);
        ParagraphStyle style = EditorContext::defaultParagraphStyle();
        QColor color = EditorContext::defaultTextColor();
        if (first.contains(TextKey::CodeBlock)) {
            style = PasteSanitizationExtension::codeBlockStyle();
        } else if (first.contains(TextKey::BlockQuote)) {
            style = PasteSanitizationExtension::blockQuoteStyle();
            color = ext::quoteTextColor();
        } else if (const QVariant level = first.value(TextKey::ListLevel); isInteger(level)) {
            style = PasteSanitizationExtension::listItemStyle(level.toInt());
        }
        text.addAttributes({{TextKey::ParagraphStyle, QVariant::fromValue(style)},
                            {TextKey::ForegroundColor, QVariant::fromValue(color)}},
                           paragraph);
        location = paragraph.end();
    }
}

} // namespace

int PasteSanitizationExtension::priority() const {
    return ExtensionPriority::pasteSanitization;
}

QList<PasteRule> PasteSanitizationExtension::pasteRules() {
    return {{QStringLiteral("sanitize"),
             [](const AttributedText& content, EditorContext&) { return sanitize(content); }}};
}

const QStringList& PasteSanitizationExtension::allowedSchemes() {
    return allowedLinkSchemes();
}

ParagraphStyle PasteSanitizationExtension::codeBlockStyle() {
    ParagraphStyle style;
    style.headIndent = style.firstLineHeadIndent = 16;
    style.paragraphSpacingBefore = 6;
    style.paragraphSpacing = 6;
    return style;
}

ParagraphStyle PasteSanitizationExtension::blockQuoteStyle() {
    ParagraphStyle style;
    style.headIndent = style.firstLineHeadIndent = 20;
    style.paragraphSpacingBefore = 4;
    style.paragraphSpacing = 4;
    return style;
}

ParagraphStyle PasteSanitizationExtension::listItemStyle(int level) {
    ParagraphStyle style;
    style.headIndent = style.firstLineHeadIndent = double(level - 1) * 28;
    style.paragraphSpacing = 4;
    style.minimumLineHeight = style.maximumLineHeight = 19;
    style.lineSpacing = 0;
    return style;
}

std::optional<AttributedText> PasteSanitizationExtension::sanitize(const AttributedText& content) {
    if (content.isEmpty())
        return std::nullopt;
    QElapsedTimer total;
    total.start();
    AttributedText copy = content;

    QElapsedTimer phase;
    phase.start();
    normaliseFonts(copy);
    const qint64 fontNorm = phase.nsecsElapsed();

    phase.restart();
    stripLinks(copy);
    const qint64 linkStrip = phase.nsecsElapsed();

    phase.restart();
    applyParagraphStyles(copy);
    const qint64 styleApply = phase.nsecsElapsed();

    copy.removeAttribute(TextKey::PasteSource, copy.fullRange());
    Log::debug(Log::Category::editor, QStringLiteral("PasteSanitization.sanitize done"),
               {{QStringLiteral("totalMs"), milliseconds(total.nsecsElapsed())},
                {QStringLiteral("fontNormMs"), milliseconds(fontNorm)},
                {QStringLiteral("linkStripMs"), milliseconds(linkStrip)},
                {QStringLiteral("styleApplyMs"), milliseconds(styleApply)},
                {QStringLiteral("contentLength"), QString::number(content.length())}});
    return copy;
}

void PasteSanitizationExtension::stripDisallowedLinks(TextStorage& storage) {
    stripDisallowedLinksOnLoad(storage);
}

} // namespace penwick
