#include "translation/AttributedStringReconstructor.h"

#include "editor/core/DocumentAnnotations.h"
#include "logging/Log.h"
#include "platform/text/Rtf.h"
#include "translation/MarkerCleaner.h"
#include "translation/MarkerPatterns.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>

namespace penwick {

namespace {

constexpr double kLineHeight = 22;
constexpr double kListIndent = 28;
constexpr double kQuoteIndent = 24;

struct TokenValue {
    PlaceholderEntry::Kind kind;
    QString originalText;
};

ParagraphStyle defaultParagraphStyle() {
    ParagraphStyle style;
    style.minimumLineHeight = kLineHeight;
    style.maximumLineHeight = kLineHeight;
    style.lineSpacing = 0;
    return style;
}

TextAttributes defaultAttributes(const std::optional<ParagraphStyle>& paragraphStyle) {
    TextAttributes attributes;
    attributes.insert(TextKey::Font,
                      QVariant::fromValue(AttributedStringReconstructor::baseFont()));
    attributes.insert(TextKey::ForegroundColor,
                      QVariant::fromValue(AttributedStringReconstructor::defaultTextColor()));
    attributes.insert(TextKey::ParagraphStyle,
                      QVariant::fromValue(paragraphStyle.value_or(defaultParagraphStyle())));
    return attributes;
}

TextFont fontAt(const AttributedText& text, qsizetype index) {
    const QVariant value = text.attribute(TextKey::Font, index);
    if (value.metaType() == QMetaType::fromType<TextFont>()) {
        return value.value<TextFont>();
    }
    return AttributedStringReconstructor::baseFont();
}

qint64 roundHalfAway(double value) {
    return static_cast<qint64>(std::round(value));
}

// A decimal number of ASCII digits that fits 64 bits.
std::optional<qint64> parseNumber(QStringView digits) {
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(),
                                         [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString fileExtension(const QString& mime) {
    const QString m = mime.toLower();
    if (m == u"image/png") {
        return QStringLiteral("png");
    }
    if (m == u"image/jpeg" || m == u"image/jpg") {
        return QStringLiteral("jpg");
    }
    if (m == u"image/gif") {
        return QStringLiteral("gif");
    }
    if (m == u"image/webp") {
        return QStringLiteral("webp");
    }
    if (m == u"image/heic") {
        return QStringLiteral("heic");
    }
    if (m == u"image/tiff") {
        return QStringLiteral("tif");
    }
    if (m == u"image/bmp") {
        return QStringLiteral("bmp");
    }
    return QStringLiteral("img");
}

bool decodesAsImage(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() && reader.size().isValid();
}

void applyRun(const InlineFormatRun& run, AttributedText& paragraph, TextRange range) {
    if (range.location < 0 || range.end() > paragraph.length()) {
        Log::warning(Log::Category::app, QStringLiteral("Format range out of bounds"),
                     {{QStringLiteral("range"),
                       QStringLiteral("{%1, %2}").arg(range.location).arg(range.length)},
                      {QStringLiteral("length"), QString::number(paragraph.length())}});
        return;
    }
    if (run.isInlineCode) {
        paragraph.addAttribute(
            TextKey::Font, QVariant::fromValue(AttributedStringReconstructor::codeFont()), range);
    }
    if (run.isBold || run.isItalic) {
        TextFont font = fontAt(paragraph, range.location);
        if (run.isBold) {
            font = font.withBold(true);
        }
        if (run.isItalic) {
            font = font.withItalic(true);
        }
        paragraph.addAttribute(TextKey::Font, QVariant::fromValue(font), range);
    }
    if (run.isUnderline) {
        paragraph.addAttribute(TextKey::UnderlineStyle, 1, range);
    }
    if (run.isStrikethrough) {
        paragraph.addAttribute(TextKey::StrikethroughStyle, 1, range);
    }
    if (run.superscriptLevel != 0) {
        paragraph.addAttribute(TextKey::Superscript, static_cast<int>(run.superscriptLevel), range);
    }
    if (run.foregroundColor) {
        paragraph.addAttribute(TextKey::ForegroundColor, QVariant::fromValue(*run.foregroundColor),
                               range);
    }
    if (run.backgroundColor) {
        paragraph.addAttribute(TextKey::BackgroundColor, QVariant::fromValue(*run.backgroundColor),
                               range);
    }
    if (run.link) {
        paragraph.addAttribute(TextKey::Link, QVariant::fromValue(*run.link), range);
    }
}

void applyParagraphInlineStyles(AttributedText& paragraph, const ParagraphAttributeMap* map) {
    if (!map || paragraph.isEmpty()) {
        return;
    }
    if (map->isBold || map->isItalic) {
        TextFont font = fontAt(paragraph, 0);
        if (map->isBold) {
            font = font.withBold(true);
        }
        if (map->isItalic) {
            font = font.withItalic(true);
        }
        paragraph.addAttribute(TextKey::Font, QVariant::fromValue(font), paragraph.fullRange());
    }
    if (map->isUnderline) {
        paragraph.addAttribute(TextKey::UnderlineStyle, 1, paragraph.fullRange());
    }
    if (map->isStrikethrough) {
        paragraph.addAttribute(TextKey::StrikethroughStyle, 1, paragraph.fullRange());
    }
}

void applyBlockAttributes(AttributedText& paragraph, const ParagraphAttributeMap* map) {
    if (!map || paragraph.isEmpty()) {
        return;
    }
    const TextRange all = paragraph.fullRange();
    if (map->headingLevel) {
        paragraph.addAttribute(TextKey::Heading, static_cast<int>(*map->headingLevel), all);
    }
    if (map->isBlockQuote) {
        paragraph.addAttribute(TextKey::BlockQuote, true, all);
    }
    if (map->isTaskItem) {
        paragraph.addAttribute(TextKey::TaskItem, *map->isTaskItem, all);
    }
    if (map->listLevel && map->listType) {
        paragraph.addAttribute(TextKey::ListLevel, static_cast<int>(*map->listLevel), all);
        paragraph.addAttribute(TextKey::ListType, *map->listType, all);
        ParagraphStyle style;
        const double indent = static_cast<double>(*map->listLevel - 1) * kListIndent +
                              (map->isBlockQuote ? kQuoteIndent : 0);
        style.headIndent = indent;
        style.firstLineHeadIndent = indent;
        style.minimumLineHeight = kLineHeight;
        style.maximumLineHeight = kLineHeight;
        style.lineSpacing = 0;
        style.paragraphSpacing = 8;
        if (map->isBlockQuote) {
            style.paragraphSpacingBefore = 4;
        }
        paragraph.addAttribute(TextKey::ParagraphStyle, QVariant::fromValue(style), all);
    }
}

// Puts back every mention, emoji, literal and image token of the paragraph, from its end to its
// start, without reading restored text again.
void restoreTokens(AttributedText& paragraph, const QHash<QString, TokenValue>& table,
                   const ExtractionResult& extraction) {
    const QString text = paragraph.string();
    if (!text.contains(Markers::openBracket(extraction.markerStyle))) {
        return;
    }
    std::vector<QRegularExpressionMatch> matches;
    auto it = MarkerPatterns::inlineToken(extraction.markerStyle).globalMatch(text);
    while (it.hasNext()) {
        matches.push_back(it.next());
    }
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        const TextRange range{m->capturedStart(0), m->capturedLength(0)};
        const QString name = m->captured(1);
        if (name == u"img") {
            const auto n = parseNumber(m->capturedView(2));
            if (!n) {
                continue;
            }
            const auto blob = extraction.imageAttachments.constFind(*n);
            if (blob == extraction.imageAttachments.constEnd()) {
                Log::warning(Log::Category::helperWick, QStringLiteral("AI dropped image token"),
                             {{QStringLiteral("index"), QString::number(*n)}});
                continue;
            }
            if (!decodesAsImage(blob->imageData)) {
                Log::warning(Log::Category::helperWick, QStringLiteral("Image blob unrenderable"),
                             {{QStringLiteral("index"), QString::number(*n)},
                              {QStringLiteral("mime"), blob->mime}});
                continue;
            }
            TextAttachment attachment;
            attachment.contents = blob->imageData;
            attachment.mimeType = blob->mime;
            attachment.fileName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                  u'.' + fileExtension(blob->mime);
            TextAttributes attributes;
            attributes.insert(TextKey::Attachment, QVariant::fromValue(attachment));
            paragraph.replace(range, AttributedText(QString(AttachmentCharacter), attributes));
            continue;
        }
        const auto entry = table.constFind(m->captured(0));
        if (entry == table.constEnd() || entry->kind == PlaceholderEntry::Kind::image ||
            entry->kind == PlaceholderEntry::Kind::codeBlock) {
            continue;
        }
        if (entry->originalText.isEmpty()) {
            paragraph.remove(range);
        } else {
            paragraph.replace(range, entry->originalText);
        }
    }
}

// Every token of the table in a code-block paragraph, replaced in one pass from the front.
QString restoreCodeBlock(const QString& text, const QHash<QString, TokenValue>& table,
                         MarkerStyle style) {
    if (table.isEmpty() || !text.contains(Markers::openBracket(style))) {
        return text;
    }
    static const QRegularExpression angle(
        QStringLiteral("<(?:%1)\\d+/>").arg(MarkerPatterns::kNames));
    static const QRegularExpression square(
        QStringLiteral("\\[(?:%1)\\d+/\\]").arg(MarkerPatterns::kNames));
    const QRegularExpression& pattern = style == MarkerStyle::angleBracket ? angle : square;
    QString out;
    qsizetype at = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto entry = table.constFind(m.captured(0));
        if (entry == table.constEnd()) {
            continue;
        }
        out.append(QStringView(text).mid(at, m.capturedStart(0) - at));
        out.append(entry->originalText);
        at = m.capturedEnd(0);
    }
    out.append(QStringView(text).mid(at));
    return out;
}

qsizetype canonicalMarkerLength(qint64 number, bool closing) {
    return 3 + (closing ? 1 : 0) + QString::number(number).size() + 1;
}

} // namespace

TextFont AttributedStringReconstructor::baseFont() {
    static const TextFont font{QString(), 13, TextFont::Regular, false, false};
    return font;
}

QColor AttributedStringReconstructor::defaultTextColor() {
    static const QColor color(0x1D, 0x1D, 0x1F);
    return color;
}

TextFont AttributedStringReconstructor::headingFont(qint64 level) {
    switch (level) {
    case 1:
        return TextFont{QString(), 28, TextFont::Bold, false, false};
    case 2:
        return TextFont{QString(), 22, TextFont::Bold, false, false};
    case 3:
        return TextFont{QString(), 18, TextFont::Bold, false, false};
    case 4:
        return TextFont{QString(), 16, TextFont::Semibold, false, false};
    case 5:
        return TextFont{QString(), 14, TextFont::Semibold, false, false};
    case 6:
        return TextFont{QString(), 13, TextFont::Semibold, false, false};
    default:
        return baseFont();
    }
}

TextFont AttributedStringReconstructor::codeFont() {
    return TextFont{QString(), 12, TextFont::Regular, false, true};
}

TextRange AttributedStringReconstructor::proportionalRange(const InlineFormatRun& run,
                                                           qsizetype length) {
    if (length < 1) {
        return {0, 0};
    }
    const auto l = static_cast<double>(length);
    const qint64 start = std::clamp<qint64>(roundHalfAway(run.proportionalStart * l), 0, length);
    qint64 end = std::min<qint64>(roundHalfAway(run.proportionalEnd * l), length);
    end = std::max(end, start);
    return {start, end - start};
}

AttributedStringReconstructor::ParsedMarkers AttributedStringReconstructor::parseMarkers(
    const QString& paragraph, const QMap<qint64, InlineFormatRun>& runs, MarkerStyle style) {
    struct Marker {
        qsizetype start;
        qsizetype end;
        qint64 number;
        bool closing;
    };
    std::vector<Marker> markers;
    if (paragraph.contains(Markers::openBracket(style))) {
        auto it = MarkerPatterns::runMarker(style).globalMatch(paragraph);
        while (it.hasNext()) {
            const auto m = it.next();
            const auto number = parseNumber(m.capturedView(1));
            if (!number) {
                continue;
            }
            markers.push_back({m.capturedStart(0), m.capturedEnd(0), *number,
                               paragraph.at(m.capturedStart(0) + 1) == u'/'});
        }
    }
    if (markers.empty()) {
        return {paragraph, {}};
    }
    qsizetype canonicalLength = 0;
    for (const Marker& m : markers) {
        canonicalLength += canonicalMarkerLength(m.number, m.closing);
    }

    ParsedMarkers out;
    out.text.reserve(paragraph.size());
    std::map<qint64, qsizetype> open;
    qsizetype at = 0;
    for (const Marker& m : markers) {
        out.text.append(QStringView(paragraph).mid(at, m.start - at));
        at = m.end;
        if (!m.closing) {
            open[m.number] = out.text.size();
            continue;
        }
        const auto entry = open.find(m.number);
        if (entry == open.end()) {
            continue;
        }
        const qsizetype startedAt = entry->second;
        open.erase(entry);
        const auto run = runs.constFind(m.number);
        if (run == runs.constEnd()) {
            continue;
        }
        const qsizetype length = out.text.size() - startedAt;
        if (length >= 1) {
            out.ranges.append({{startedAt, length}, *run});
        } else {
            // The translator kept the pair but emptied it: fall back to where the run was.
            const TextRange fallback = proportionalRange(*run, paragraph.size() - canonicalLength);
            if (fallback.length >= 1) {
                out.ranges.append({fallback, *run});
            }
        }
    }
    out.text.append(QStringView(paragraph).mid(at));
    for (const auto& [number, startedAt] : open) {
        Q_UNUSED(startedAt);
        const auto run = runs.constFind(number);
        if (run == runs.constEnd() || out.text.isEmpty()) {
            continue;
        }
        const TextRange fallback = proportionalRange(*run, out.text.size());
        if (fallback.length >= 1) {
            out.ranges.append({fallback, *run});
        }
    }
    return out;
}

TranslationResult AttributedStringReconstructor::reconstruct(const QString& translated,
                                                             const ExtractionResult& extraction) {
    const MarkerStyle style = extraction.markerStyle;
    const QString cleaned = style == MarkerStyle::angleBracket
                                ? MarkerCleaner::cleanAngleMarkers(translated)
                                : MarkerCleaner::cleanSquareMarkers(translated);

    QHash<QString, TokenValue> table;
    for (const PlaceholderEntry& entry : extraction.placeholders) {
        table.insert(entry.token, {entry.kind, entry.originalText});
    }

    AttributedText result;
    const QStringList paragraphs = cleaned.split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i >= 1) {
            const bool soft =
                i - 1 < extraction.softSeparators.size() && extraction.softSeparators.at(i - 1);
            result.append(soft ? QString(QChar(0x2028)) : QStringLiteral("\n"),
                          defaultAttributes(std::nullopt));
        }
        const ParagraphAttributeMap* map =
            i < extraction.paragraphMaps.size() ? &extraction.paragraphMaps.at(i) : nullptr;
        const std::optional<ParagraphStyle> paragraphStyle =
            map ? map->paragraphStyle : std::nullopt;

        if (map && map->isCodeBlock) {
            AttributedText code(restoreCodeBlock(paragraphs.at(i), table, style),
                                defaultAttributes(paragraphStyle));
            code.addAttribute(TextKey::Font, QVariant::fromValue(codeFont()), code.fullRange());
            code.addAttribute(TextKey::CodeBlock, true, code.fullRange());
            result.append(code);
            continue;
        }

        const ParsedMarkers parsed =
            parseMarkers(paragraphs.at(i), extraction.inlineFormatRuns, style);
        AttributedText paragraph(parsed.text, defaultAttributes(paragraphStyle));
        if (map && map->headingLevel && !paragraph.isEmpty()) {
            paragraph.addAttribute(TextKey::Font,
                                   QVariant::fromValue(headingFont(*map->headingLevel)),
                                   paragraph.fullRange());
        }
        applyParagraphInlineStyles(paragraph, map);
        if (map && map->isBlockQuote && !paragraph.isEmpty()) {
            paragraph.addAttribute(TextKey::ForegroundColor,
                                   QVariant::fromValue(QColor(0x4A, 0x4A, 0x4F)),
                                   paragraph.fullRange());
        }
        for (const FormatRange& range : parsed.ranges) {
            applyRun(range.run, paragraph, range.range);
        }
        applyBlockAttributes(paragraph, map);
        restoreTokens(paragraph, table, extraction);
        if (map) {
            for (const MentionPlaceholder& mention : map->mentionRanges) {
                if (mention.label.isEmpty()) {
                    continue;
                }
                const qsizetype at = paragraph.string().indexOf(mention.label);
                if (at >= 0) {
                    paragraph.addAttribute(TextKey::Mention, mention.mentionId,
                                           {at, mention.label.size()});
                }
            }
        }
        result.append(paragraph);
    }

    TranslationResult out;
    out.attributedString = result;
    out.plainText = result.string();
    if (!result.isEmpty()) {
        const QByteArray rtf = RtfWriter::write(result);
        if (!rtf.isEmpty()) {
            out.rtfData = rtf;
        }
        const DocumentAnnotations annotations = DocumentAnnotations::extract(result);
        if (!annotations.isEmpty()) {
            out.annotationsData = annotations.encoded();
        }
    }
    return out;
}

} // namespace penwick
