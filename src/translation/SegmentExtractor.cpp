#include "translation/SegmentExtractor.h"

#include "editor/core/DocumentAnnotations.h"
#include "settings/EmojiShortcodes.h"
#include "translation/MarkerPatterns.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace penwick {

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;

std::optional<qint64> integerValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<bool> booleanValue(const QVariant& value) {
    if (value.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QString> textValue(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

bool isAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// The inline formatting of one stretch of text.
struct FormatAttrs {
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    qint64 superscriptLevel = 0;
    bool isInlineCode = false;
    std::optional<TextFont> font;
    std::optional<QColor> foregroundColor;
    std::optional<QColor> backgroundColor;
    std::optional<QUrl> link;

    friend bool operator==(const FormatAttrs&, const FormatAttrs&) = default;
};

FormatAttrs formatAttrs(const TextAttributes& attributes) {
    FormatAttrs f;
    f.font = TextAttr::font(attributes);
    if (f.font) {
        f.isBold = f.font->isBold();
        f.isItalic = f.font->italic;
        f.isInlineCode = f.font->monospace;
    }
    const auto nonZero = [&](const QString& key) {
        const auto v = integerValue(attributes.value(key));
        return v && *v != 0;
    };
    f.isUnderline = nonZero(TextKey::UnderlineStyle);
    f.isStrikethrough = nonZero(TextKey::StrikethroughStyle);
    f.superscriptLevel = integerValue(attributes.value(TextKey::Superscript)).value_or(0);
    f.foregroundColor = TextAttr::color(attributes, TextKey::ForegroundColor);
    f.backgroundColor = TextAttr::color(attributes, TextKey::BackgroundColor);
    const QVariant link = attributes.value(TextKey::Link);
    if (link.typeId() == QMetaType::QUrl) {
        f.link = link.toUrl();
    }
    return f;
}

bool isSignificant(const FormatAttrs& f) {
    return f.isBold || f.isItalic || f.isUnderline || f.isStrikethrough ||
           f.superscriptLevel != 0 || f.isInlineCode ||
           SegmentExtractor::isNonDefaultTextColor(f.foregroundColor) || f.backgroundColor ||
           f.link;
}

struct RawFormatRun {
    qsizetype start = 0;
    qsizetype end = 0;
    FormatAttrs attrs;
};

// One span of the paragraph's source text and what takes its place in the prepared text.
struct Replacement {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
};

// Maps source offsets of a paragraph to offsets of its prepared text, given the replacements in
// ascending order. A span ending at or before p moves p by its change in length; a span starting at
// or after p does not; a p strictly inside a span goes to the start of that span's replacement.
class OffsetCarrier {
public:
    explicit OffsetCarrier(const std::vector<Replacement>& replacements)
        : m_replacements(replacements) {
        m_shiftBefore.reserve(replacements.size() + 1);
        qsizetype shift = 0;
        m_shiftBefore.push_back(0);
        for (const Replacement& r : replacements) {
            shift += r.text.size() - (r.end - r.start);
            m_shiftBefore.push_back(shift);
        }
    }

    qsizetype carry(qsizetype p) const {
        // The replacements that start before p.
        const auto it =
            std::lower_bound(m_replacements.begin(), m_replacements.end(), p,
                             [](const Replacement& r, qsizetype value) { return r.start < value; });
        const auto k = static_cast<std::size_t>(it - m_replacements.begin());
        if (k > 0 && m_replacements[k - 1].end > p) {
            return m_replacements[k - 1].start + m_shiftBefore[k - 1];
        }
        return p + m_shiftBefore[k];
    }

private:
    const std::vector<Replacement>& m_replacements;
    std::vector<qsizetype> m_shiftBefore;
};

// `position` moved back to the start of the grapheme it falls in, so a marker never splits a
// character (which would otherwise push it to the end of the paragraph and stretch the run).
qsizetype snapToGraphemeStart(const QString& text, qsizetype position, bool ascii,
                              std::optional<QTextBoundaryFinder>& finder) {
    position = std::clamp<qsizetype>(position, 0, text.size());
    if (ascii || position == 0 || position == text.size()) {
        return position;
    }
    if (!finder) {
        finder.emplace(QTextBoundaryFinder::Grapheme, text);
    }
    finder->setPosition(position);
    if (finder->isAtBoundary()) {
        return position;
    }
    const qsizetype previous = finder->toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

bool intersects(const DocumentAnnotations::CodableRange& range, qsizetype start, qsizetype length) {
    return std::max<qint64>(range.location, start) <
           std::min<qint64>(range.location + range.length, start + length);
}

struct Paragraph {
    qsizetype start = 0;
    QString text;
    qsizetype length() const { return text.size(); }
    TextRange range() const { return {start, text.size()}; }
};

// Everything one extraction builds; the counters give the next number after raising.
class Extraction {
public:
    Extraction(const AttributedText& text, const QString& string,
               std::optional<DocumentAnnotations> annotations, MarkerStyle style)
        : m_text(text), m_string(string), m_annotations(std::move(annotations)), m_style(style) {
        m_result.markerStyle = style;
    }

    ExtractionResult run(QList<bool> softSeparators) {
        QStringList prepared;
        qsizetype start = 0;
        while (true) {
            const qsizetype lineEnd = m_string.indexOf(u'\n', start);
            const qsizetype end = lineEnd < 0 ? m_string.size() : lineEnd;
            Paragraph paragraph{start, m_string.mid(start, end - start)};
            ParagraphAttributeMap map = paragraphMap(paragraph);
            if (map.isCodeBlock) {
                const qint64 n = ++m_codeBlocks;
                const QString token = Markers::codeBlockToken(n, m_style);
                m_result.placeholders.append(
                    {PlaceholderEntry::Kind::codeBlock, n, token, paragraph.text});
                prepared.append(token);
            } else {
                prepared.append(extractParagraph(paragraph, map));
            }
            m_result.paragraphMaps.append(std::move(map));
            if (lineEnd < 0) {
                break;
            }
            start = lineEnd + 1;
        }
        m_result.preparedText = prepared.join(u'\n');
        m_result.softSeparators = std::move(softSeparators);
        return std::move(m_result);
    }

private:
    ParagraphAttributeMap paragraphMap(const Paragraph& p) {
        ParagraphAttributeMap map;
        map.originalText = p.text;
        const qsizetype length = p.length();
        const QList<AttributedText::Run> runs =
            length > 0 ? m_text.runs(p.range()) : QList<AttributedText::Run>();
        const auto firstValue =
            [&](const QString& key,
                auto convert) -> std::optional<typename decltype(convert(QVariant()))::value_type> {
            for (const auto& run : runs) {
                if (auto v = convert(run.attributes.value(key))) {
                    return v;
                }
            }
            return std::nullopt;
        };

        // Heading.
        if (m_annotations) {
            for (const auto& e : m_annotations->headings) {
                if (intersects(e.range, p.start, length)) {
                    map.headingLevel = e.value;
                    break;
                }
            }
        }
        if (!map.headingLevel && length > 0) {
            map.headingLevel = firstValue(TextKey::Heading, integerValue);
        }
        if (!map.headingLevel) {
            map.headingLevel = inferredHeadingLevel(p);
        }

        // Code block and block quote: a side-car entry with value true, else the attribute.
        const auto flagged = [&](const QList<DocumentAnnotations::AnnotationEntry<bool>>* entries,
                                 const QString& key) {
            if (entries) {
                for (const auto& e : *entries) {
                    if (e.value && intersects(e.range, p.start, length)) {
                        return true;
                    }
                }
            }
            if (length > 0) {
                for (const auto& run : runs) {
                    if (booleanValue(run.attributes.value(key)).value_or(false)) {
                        return true;
                    }
                }
            }
            return false;
        };
        map.isCodeBlock =
            flagged(m_annotations ? &m_annotations->codeBlocks : nullptr, TextKey::CodeBlock);
        map.isBlockQuote =
            flagged(m_annotations ? &m_annotations->blockQuotes : nullptr, TextKey::BlockQuote);

        if (m_annotations) {
            for (const auto& e : m_annotations->taskItems) {
                if (intersects(e.range, p.start, length)) {
                    map.isTaskItem = e.value;
                    break;
                }
            }
        }
        if (!map.isTaskItem && length > 0) {
            map.isTaskItem = firstValue(TextKey::TaskItem, booleanValue);
        }

        // List: the side-car's entry, else both attributes.
        bool listFound = false;
        if (m_annotations) {
            for (const auto& e : m_annotations->listItems) {
                if (intersects(e.range, p.start, length)) {
                    map.listLevel = e.value.level;
                    map.listType = DocumentAnnotations::listKindName(e.value.kind);
                    listFound = true;
                    break;
                }
            }
        }
        if (!listFound && length > 0) {
            const auto level = firstValue(TextKey::ListLevel, integerValue);
            const auto type = firstValue(TextKey::ListType, textValue);
            if (level && type) {
                map.listLevel = level;
                map.listType = type;
            }
        }

        if (length > 0) {
            map.paragraphStyle = TextAttr::paragraphStyle(m_text.attributesAt(p.start));
        }

        map.mentionRanges = mentions(p, length);

        if (length > 0) {
            map.isBold = map.isItalic = map.isUnderline = map.isStrikethrough = true;
            for (const auto& run : runs) {
                const auto font = TextAttr::font(run.attributes);
                map.isBold = map.isBold && font && font->isBold();
                map.isItalic = map.isItalic && font && font->italic;
                map.isUnderline =
                    map.isUnderline &&
                    integerValue(run.attributes.value(TextKey::UnderlineStyle)).value_or(0) != 0;
                map.isStrikethrough =
                    map.isStrikethrough &&
                    integerValue(run.attributes.value(TextKey::StrikethroughStyle)).value_or(0) !=
                        0;
            }
        }
        return map;
    }

    std::optional<qint64> inferredHeadingLevel(const Paragraph& p) const {
        if (p.length() < 1) {
            return std::nullopt;
        }
        TextRange effective;
        const QVariant value = m_text.attribute(TextKey::Font, p.start, &effective);
        if (value.metaType() != QMetaType::fromType<TextFont>()) {
            return std::nullopt;
        }
        const TextFont font = value.value<TextFont>();
        if (!font.isBold() || font.pointSize <= 13 || effective.end() < p.start + p.length()) {
            return std::nullopt;
        }
        if (font.pointSize >= 26) {
            return 1;
        }
        if (font.pointSize >= 20) {
            return 2;
        }
        if (font.pointSize >= 17) {
            return 3;
        }
        if (font.pointSize >= 15) {
            return 4;
        }
        return 5;
    }

    QList<MentionPlaceholder> mentions(const Paragraph& p, qsizetype length) {
        QList<MentionPlaceholder> out;
        if (m_annotations) {
            for (const auto& e : m_annotations->mentions) {
                if (!intersects(e.range, p.start, length)) {
                    continue;
                }
                const qint64 s = e.range.location - p.start;
                const qint64 clipped = std::min<qint64>(e.range.length, length - s);
                if (s < 0 || clipped < 1) {
                    continue;
                }
                out.append({{s, clipped},
                            e.value.id,
                            e.value.label,
                            Markers::mentionToken(++m_mentions, m_style)});
            }
        }
        if (out.isEmpty() && length > 0) {
            m_text.enumerateAttribute(
                TextKey::Mention, p.range(), [&](const QVariant& value, TextRange range) {
                    if (const auto id = textValue(value); id && range.length >= 1) {
                        const qsizetype s = range.location - p.start;
                        out.append({{s, range.length},
                                    *id,
                                    p.text.mid(s, range.length),
                                    Markers::mentionToken(++m_mentions, m_style)});
                    }
                    return true;
                });
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const MentionPlaceholder& a, const MentionPlaceholder& b) {
                             return a.range.location < b.range.location;
                         });
        return out;
    }

    static bool splitsSurrogatePair(const QString& text, qsizetype position) {
        return position > 0 && position < text.size() && text.at(position - 1).isHighSurrogate() &&
               text.at(position).isLowSurrogate();
    }

    QString extractParagraph(const Paragraph& p, const ParagraphAttributeMap& map) {
        if (p.length() == 0) {
            return {};
        }
        const QString& source = p.text;
        std::vector<Replacement> replacements;

        // Mentions, from the last to the first; one whose range does not fit the text, or that
        // overlaps a later one already taken, stays as text.
        std::vector<std::pair<qsizetype, qsizetype>> taken;
        QList<PlaceholderEntry> mentionEntries;
        for (auto it = map.mentionRanges.crbegin(); it != map.mentionRanges.crend(); ++it) {
            const qsizetype s = it->range.location;
            const qsizetype e = s + it->range.length;
            if (s < 0 || e > source.size() || splitsSurrogatePair(source, s) ||
                splitsSurrogatePair(source, e)) {
                continue;
            }
            const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const auto& t) {
                return s < t.second && t.first < e;
            });
            if (overlaps) {
                continue;
            }
            taken.emplace_back(s, e);
            replacements.push_back({s, e, it->token});
            mentionEntries.append({PlaceholderEntry::Kind::mention,
                                   MarkerPatterns::tokenNumber(it->token, u"m", m_style), it->token,
                                   it->label});
        }
        std::sort(taken.begin(), taken.end());

        // The gaps between mentions hold literals, emoji and images.
        struct Found {
            qsizetype start;
            qsizetype end;
            QString text;
        };
        std::vector<Found> literals;
        std::vector<Found> emoji;
        std::vector<qsizetype> images;
        std::vector<ImageAttachmentBlob> blobs;
        qsizetype gapStart = 0;
        for (std::size_t i = 0; i <= taken.size(); ++i) {
            const qsizetype gapEnd = i < taken.size() ? taken[i].first : source.size();
            scanGap(source, gapStart, gapEnd, literals, emoji);
            if (i < taken.size()) {
                gapStart = taken[i].second;
            }
        }
        collectImages(p, taken, images, blobs);

        QList<PlaceholderEntry> emojiEntries;
        for (const Found& f : emoji) {
            const qint64 n = ++m_emoji;
            const QString token = Markers::emojiToken(n, m_style);
            replacements.push_back({f.start, f.end, token});
            emojiEntries.prepend({PlaceholderEntry::Kind::emoji, n, token, f.text});
        }
        QList<PlaceholderEntry> literalEntries;
        for (const Found& f : literals) {
            const qint64 n = ++m_literals;
            const QString token = Markers::literalToken(n, m_style);
            replacements.push_back({f.start, f.end, token});
            literalEntries.prepend({PlaceholderEntry::Kind::literal, n, token, f.text});
        }
        // The last image of a paragraph takes the lowest number of the paragraph.
        QList<PlaceholderEntry> imageEntries;
        const qint64 imageBase = m_images;
        m_images += static_cast<qint64>(images.size());
        for (std::size_t k = images.size(); k-- > 0;) {
            const qint64 n = imageBase + static_cast<qint64>(images.size() - k);
            const QString token = Markers::imageToken(n, m_style);
            replacements.push_back({images[k], images[k] + 1, token});
            m_result.imageAttachments.insert(n, blobs[k]);
            imageEntries.append({PlaceholderEntry::Kind::image, n, token, QString()});
        }
        m_result.placeholders.append(mentionEntries);
        m_result.placeholders.append(emojiEntries);
        m_result.placeholders.append(literalEntries);
        m_result.placeholders.append(imageEntries);

        std::sort(replacements.begin(), replacements.end(),
                  [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
        QString current;
        current.reserve(source.size() + 16);
        qsizetype at = 0;
        for (const Replacement& r : replacements) {
            current.append(QStringView(source).mid(at, r.start - at));
            current.append(r.text);
            at = r.end;
        }
        current.append(QStringView(source).mid(at));

        return insertMarkers(p, map, current, replacements);
    }

    void scanGap(const QString& source, qsizetype start, qsizetype end, auto& literals,
                 auto& emoji) const {
        if (end <= start) {
            return;
        }
        // Text that a consumer would read as a marker or token is protected first.
        std::vector<std::pair<qsizetype, qsizetype>> protectedSpans;
        const QStringView gap = QStringView(source).mid(start, end - start);
        if (gap.contains(Markers::openBracket(m_style))) {
            const QString copy = gap.toString();
            auto matches = MarkerPatterns::lookalike(m_style).globalMatch(copy);
            while (matches.hasNext()) {
                const auto match = matches.next();
                const qsizetype s = start + match.capturedStart(0);
                const qsizetype e = start + match.capturedEnd(0);
                literals.push_back({s, e, match.captured(0)});
                protectedSpans.emplace_back(s, e);
            }
        }
        qsizetype from = start;
        for (std::size_t i = 0; i <= protectedSpans.size(); ++i) {
            const qsizetype to = i < protectedSpans.size() ? protectedSpans[i].first : end;
            scanEmoji(source, from, to, emoji);
            if (i < protectedSpans.size()) {
                from = protectedSpans[i].second;
            }
        }
    }

    // Known ":name:" shortcodes (expanded to their emoji) and emoji characters in [start, end), in
    // text order. The shortcode scan matches the one of plain text: after a colon pair that names
    // nothing known, the search resumes at the closing colon.
    static void scanEmoji(const QString& source, qsizetype start, qsizetype end, auto& emoji) {
        if (end <= start) {
            return;
        }
        const QStringView span = QStringView(source).mid(start, end - start);
        const bool ascii = isAscii(span);
        if (ascii && !span.contains(u':')) {
            return;
        }
        qsizetype pos = start;
        const auto graphemes = [&](qsizetype from, qsizetype to) {
            if (to <= from || isAscii(QStringView(source).mid(from, to - from))) {
                return;
            }
            const QString piece = source.mid(from, to - from);
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
            qsizetype a = 0;
            while (true) {
                const qsizetype b = finder.toNextBoundary();
                if (b < 0 || b <= a) {
                    break;
                }
                const QStringView g = QStringView(piece).mid(a, b - a);
                if (SegmentExtractor::isEmoji(g)) {
                    emoji.push_back({from + a, from + b, g.toString()});
                }
                a = b;
            }
        };
        while (true) {
            const qsizetype open = span.contains(u':') ? source.indexOf(u':', pos) : -1;
            if (open < 0 || open >= end || open + 1 >= end) {
                break;
            }
            const qsizetype close = source.indexOf(u':', open + 1);
            if (close < 0 || close >= end) {
                break;
            }
            const QStringView name = QStringView(source).mid(open + 1, close - open - 1);
            const auto expanded = isShortcodeName(name) ? emojiForShortcode(name) : std::nullopt;
            if (expanded) {
                graphemes(pos, open);
                emoji.push_back({open, close + 1, *expanded});
                pos = close + 1;
            } else {
                graphemes(pos, open + 1);
                pos = open + 1;
            }
        }
        graphemes(pos, end);
    }

    static bool isShortcodeName(QStringView name) {
        if (name.isEmpty() || name.size() > 64) {
            return false;
        }
        return std::all_of(name.begin(), name.end(), [](QChar c) {
            return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'+';
        });
    }

    void collectImages(const Paragraph& p,
                       const std::vector<std::pair<qsizetype, qsizetype>>& mentionSpans,
                       std::vector<qsizetype>& positions,
                       std::vector<ImageAttachmentBlob>& blobs) const {
        if (!p.text.contains(AttachmentCharacter)) {
            return;
        }
        m_text.enumerateAttribute(
            TextKey::Attachment, p.range(), [&](const QVariant& value, TextRange range) {
                if (value.metaType() != QMetaType::fromType<TextAttachment>()) {
                    return true;
                }
                const auto blob = imageBlob(value.value<TextAttachment>());
                if (!blob) {
                    return true;
                }
                for (qsizetype i = range.location; i < range.end(); ++i) {
                    const qsizetype q = i - p.start;
                    const bool inMention =
                        std::any_of(mentionSpans.begin(), mentionSpans.end(),
                                    [&](const auto& s) { return q >= s.first && q < s.second; });
                    if (p.text.at(q) == AttachmentCharacter && !inMention) {
                        positions.push_back(q);
                        blobs.push_back(*blob);
                    }
                }
                return true;
            });
    }

    static std::optional<ImageAttachmentBlob> imageBlob(const TextAttachment& attachment) {
        if (!attachment.kind.isEmpty() || attachment.contents.isEmpty()) {
            return std::nullopt;
        }
        QBuffer buffer;
        buffer.setData(attachment.contents);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (!reader.canRead()) {
            return std::nullopt;
        }
        if (auto mime = SegmentExtractor::mimeType(attachment.fileName)) {
            return ImageAttachmentBlob{attachment.contents, *mime};
        }
        // Without a telling file name, the declared type when it is one we name, else the type
        // the bytes say they are.
        static const QStringList known = {
            QStringLiteral("image/png"),  QStringLiteral("image/jpeg"),
            QStringLiteral("image/gif"),  QStringLiteral("image/webp"),
            QStringLiteral("image/heic"), QStringLiteral("image/tiff"),
            QStringLiteral("image/bmp")};
        if (known.contains(attachment.mimeType)) {
            return ImageAttachmentBlob{attachment.contents, attachment.mimeType};
        }
        const QString format = QString::fromLatin1(reader.format());
        if (auto mime = SegmentExtractor::mimeType(QStringLiteral("x.") + format)) {
            return ImageAttachmentBlob{attachment.contents, *mime};
        }
        return ImageAttachmentBlob{attachment.contents, QStringLiteral("image/png")};
    }

    std::vector<RawFormatRun> collectFormatRuns(const Paragraph& p,
                                                const ParagraphAttributeMap& map) const {
        std::vector<RawFormatRun> out;
        std::optional<RawFormatRun> pending;
        const auto emitPending = [&] {
            if (pending && isSignificant(pending->attrs)) {
                out.push_back(std::move(*pending));
            }
            pending.reset();
        };
        m_text.enumerateRuns(p.range(), [&](TextRange range, const TextAttributes& attributes) {
            const qsizetype start = range.location - p.start;
            const qsizetype end = range.end() - p.start;
            const bool insideMention =
                std::any_of(map.mentionRanges.begin(), map.mentionRanges.end(),
                            [&](const MentionPlaceholder& m) {
                                return m.range.location <= start && end <= m.range.end();
                            });
            if (insideMention) {
                emitPending();
                return true;
            }
            FormatAttrs attrs = formatAttrs(attributes);
            if (pending && pending->end == start && pending->attrs == attrs) {
                pending->end = end;
            } else {
                emitPending();
                pending = RawFormatRun{start, end, std::move(attrs)};
            }
            return true;
        });
        emitPending();
        std::erase_if(out, [&](const RawFormatRun& r) {
            return !r.attrs.link && r.start == 0 && r.end == p.length();
        });
        return out;
    }

    QString insertMarkers(const Paragraph& p, const ParagraphAttributeMap& map,
                          const QString& current, const std::vector<Replacement>& replacements) {
        const std::vector<RawFormatRun> runs = collectFormatRuns(p, map);
        if (runs.empty()) {
            return current;
        }
        const OffsetCarrier carrier(replacements);
        const bool ascii = isAscii(current);
        std::optional<QTextBoundaryFinder> finder;
        const double length = p.length() < 1 ? 1.0 : static_cast<double>(p.length());

        // At one position: closings of runs that end there, then empty pairs, then openings.
        struct Insertion {
            qsizetype position;
            int group;
            qint64 index;
            QString text;
        };
        std::vector<Insertion> insertions;
        insertions.reserve(runs.size() * 2);
        for (const RawFormatRun& raw : runs) {
            const qint64 m = ++m_runs;
            InlineFormatRun run;
            run.markerIndex = m;
            run.isBold = raw.attrs.isBold;
            run.isItalic = raw.attrs.isItalic;
            run.isUnderline = raw.attrs.isUnderline;
            run.isStrikethrough = raw.attrs.isStrikethrough;
            run.superscriptLevel = raw.attrs.superscriptLevel;
            run.isInlineCode = raw.attrs.isInlineCode;
            run.font = raw.attrs.font;
            run.foregroundColor = raw.attrs.foregroundColor;
            run.backgroundColor = raw.attrs.backgroundColor;
            run.link = raw.attrs.link;
            const qsizetype contentStart = std::min(raw.start, p.length());
            run.originalContent = p.text.mid(
                contentStart,
                std::max<qsizetype>(0, std::min(raw.end - raw.start, p.length() - contentStart)));
            run.proportionalStart = static_cast<double>(raw.start) / length;
            run.proportionalEnd = static_cast<double>(raw.end) / length;
            m_result.inlineFormatRuns.insert(m, std::move(run));

            const qsizetype open =
                snapToGraphemeStart(current, carrier.carry(raw.start), ascii, finder);
            const qsizetype close =
                snapToGraphemeStart(current, carrier.carry(raw.end), ascii, finder);
            if (open >= close) {
                insertions.push_back(
                    {open, 1, m,
                     Markers::openMarker(m, m_style) + Markers::closeMarker(m, m_style)});
            } else {
                insertions.push_back({close, 0, m, Markers::closeMarker(m, m_style)});
                insertions.push_back({open, 2, m, Markers::openMarker(m, m_style)});
            }
        }
        std::sort(insertions.begin(), insertions.end(), [](const auto& a, const auto& b) {
            return std::tie(a.position, a.group, a.index) < std::tie(b.position, b.group, b.index);
        });
        QString out;
        out.reserve(current.size() + static_cast<qsizetype>(insertions.size()) * 8);
        qsizetype at = 0;
        for (const Insertion& insertion : insertions) {
            out.append(QStringView(current).mid(at, insertion.position - at));
            out.append(insertion.text);
            at = insertion.position;
        }
        out.append(QStringView(current).mid(at));
        return out;
    }

    const AttributedText& m_text;
    const QString& m_string;
    const std::optional<DocumentAnnotations> m_annotations;
    const MarkerStyle m_style;
    ExtractionResult m_result;
    qint64 m_runs = 0;
    qint64 m_mentions = 0;
    qint64 m_emoji = 0;
    qint64 m_images = 0;
    qint64 m_codeBlocks = 0;
    qint64 m_literals = 0;
};

// The side-car, or none when the bytes are not an annotations object.
std::optional<DocumentAnnotations> decodeAnnotations(const std::optional<QByteArray>& data) {
    if (!data) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return DocumentAnnotations::decode(data);
}

// Moves every side-car range through the removal of the characters at `removed` (ascending).
void remapAnnotations(DocumentAnnotations& annotations, const std::vector<qsizetype>& removed) {
    const auto map = [&](qint64 position) {
        const auto before = std::lower_bound(removed.begin(), removed.end(), position);
        return position - static_cast<qint64>(before - removed.begin());
    };
    const auto remap = [&](auto& entries) {
        for (auto& e : entries) {
            const qint64 start = map(e.range.location);
            const qint64 end = map(e.range.location + e.range.length);
            e.range = {start, end - start};
        }
    };
    remap(annotations.headings);
    remap(annotations.codeBlocks);
    remap(annotations.blockQuotes);
    remap(annotations.taskItems);
    remap(annotations.mentions);
    remap(annotations.comments);
    remap(annotations.listItems);
}

} // namespace

ExtractionResult SegmentExtractor::extract(const AttributedText& text,
                                           const std::optional<QByteArray>& annotationsData,
                                           MarkerStyle style) {
    if (text.length() < 1) {
        ExtractionResult empty;
        empty.markerStyle = style;
        return empty;
    }
    std::optional<DocumentAnnotations> annotations = decodeAnnotations(annotationsData);

    // "\r\n" becomes "\n" and a lone "\r" becomes "\n", so every break is one character.
    AttributedText working = text;
    if (text.string().contains(u'\r')) {
        std::vector<qsizetype> removed;
        const QString& s = text.string();
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s.at(i) == u'\r' && i + 1 < s.size() && s.at(i + 1) == u'\n') {
                removed.push_back(i);
            }
        }
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
            working.remove({*it, 1});
        }
        for (qsizetype i = working.string().indexOf(u'\r'); i >= 0;
             i = working.string().indexOf(u'\r', i + 1)) {
            working.replace({i, 1}, QStringLiteral("\n"));
        }
        if (annotations && !removed.empty()) {
            remapAnnotations(*annotations, removed);
        }
    }

    QList<bool> softSeparators;
    QString string = working.string();
    bool hasSeparators = false;
    for (QChar c : string) {
        if (c == kLineSeparator) {
            softSeparators.append(true);
            hasSeparators = true;
        } else if (c == u'\n' || c == kParagraphSeparator) {
            softSeparators.append(false);
            hasSeparators = hasSeparators || c == kParagraphSeparator;
        }
    }
    if (hasSeparators) {
        for (QChar& c : string) {
            if (c == kLineSeparator || c == kParagraphSeparator) {
                c = u'\n';
            }
        }
    }

    Extraction extraction(working, string, std::move(annotations), style);
    return extraction.run(std::move(softSeparators));
}

std::optional<QString> SegmentExtractor::mimeType(const QString& fileName) {
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == u"png") {
        return QStringLiteral("image/png");
    }
    if (extension == u"jpg" || extension == u"jpeg") {
        return QStringLiteral("image/jpeg");
    }
    if (extension == u"gif") {
        return QStringLiteral("image/gif");
    }
    if (extension == u"webp") {
        return QStringLiteral("image/webp");
    }
    if (extension == u"heic") {
        return QStringLiteral("image/heic");
    }
    if (extension == u"tif" || extension == u"tiff") {
        return QStringLiteral("image/tiff");
    }
    if (extension == u"bmp") {
        return QStringLiteral("image/bmp");
    }
    return std::nullopt;
}

bool SegmentExtractor::isEmoji(QStringView grapheme) {
    qsizetype scalars = 0;
    bool any = false;
    char32_t first = 0;
    for (qsizetype i = 0; i < grapheme.size(); ++i) {
        char32_t c = grapheme.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < grapheme.size() &&
            grapheme.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(grapheme.at(i), grapheme.at(i + 1));
            ++i;
        }
        if (scalars == 0) {
            first = c;
        }
        ++scalars;
        any = any || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI);
    }
    if (scalars == 1) {
        return first >= 0x3A && any;
    }
    return any;
}

bool SegmentExtractor::isNonDefaultTextColor(const std::optional<QColor>& color) {
    if (!color) {
        return false;
    }
    const QColor rgb = color->toRgb();
    if (!rgb.isValid()) {
        return true;
    }
    const auto differs = [](float component, int reference) {
        return std::abs(component - static_cast<float>(reference) / 255.0f) > 0.02f;
    };
    return differs(rgb.redF(), 0x1D) || differs(rgb.greenF(), 0x1D) || differs(rgb.blueF(), 0x1F);
}

} // namespace penwick
