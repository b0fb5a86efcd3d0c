#include "editor/interchange/HTMLSerializer.h"

#include "editor/core/LinkSafety.h"
#include "editor/extensions/TableExtension.h"
#include "editor/extensions/TableModel.h"
#include "platform/text/ImageLimits.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <optional>
#include <vector>

namespace penwick::HTMLSerializer {

namespace {

using Annotations = DocumentAnnotations;

// What one paragraph is.
struct BlockType {
    enum class Kind {
        paragraph,
        heading,
        codeBlock,
        blockQuote,
        bulletItem,
        orderedItem,
        taskItem
    };
    Kind kind = Kind::paragraph;
    // The heading level, or the number an ordered item's marker gives (carried, never written).
    qint64 number = 0;
    bool checked = false; // task items

    bool isListItem() const {
        return kind == Kind::bulletItem || kind == Kind::orderedItem || kind == Kind::taskItem;
    }
};

struct ParagraphInfo {
    BlockType blockType;
    QString contentHTML;
    QString rawText;
    qint64 listLevel = 0; // 1 outermost for list and task items, else 0
    bool isTable = false; // a paragraph holding one table and nothing else: a block of its own
};

const QString kParagraphOpen = QStringLiteral("<p style=\"font-size: 13px;\">");
const QString kImageStart = QStringLiteral("<img src=\"data:");
const QString kImageEnd =
    QStringLiteral("\" alt=\"Image\" style=\"max-width: 500px; height: auto;\">");

bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The number of newline characters `text` begins with, and the text without them at both ends.
std::pair<qsizetype, QString> trimNewlines(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isNewline(text[start]))
        ++start;
    while (end > start && isNewline(text[end - 1]))
        --end;
    return {start, text.mid(start, end - start).toString()};
}

// The characters of the paragraph separator `paragraph` ends with (0 at the end of the text).
qsizetype terminatorLength(const QString& text, TextRange paragraph) {
    if (paragraph.length == 0)
        return 0;
    const QChar last = text.at(paragraph.end() - 1);
    if (!AttributedText::isParagraphSeparator(last))
        return 0;
    if (last == u'\n' && paragraph.length >= 2 && text.at(paragraph.end() - 2) == u'\r')
        return 2;
    return 1;
}

void appendEscaped(QString& out, QStringView text, bool lineBreaks) {
    out.reserve(out.size() + text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case 0x2028:
            if (lineBreaks) {
                out += QLatin1String("<br>");
                break;
            }
            out += c;
            break;
        default:
            out += c;
        }
    }
}

QString escaped(QStringView text, bool lineBreaks) {
    QString out;
    appendEscaped(out, text, lineBreaks);
    return out;
}

// ---- images

// Types every browser shows, written as they are stored; the MIME type named is the one the bytes
// themselves declare, whatever label the attachment carries.
const std::vector<std::pair<QByteArray, QString>>& webImageFormats() {
    static const std::vector<std::pair<QByteArray, QString>> formats{
        {"png", QStringLiteral("image/png")},   {"jpeg", QStringLiteral("image/jpeg")},
        {"jpg", QStringLiteral("image/jpeg")},  {"gif", QStringLiteral("image/gif")},
        {"webp", QStringLiteral("image/webp")}, {"bmp", QStringLiteral("image/bmp")}};
    return formats;
}

// Other raster formats are decoded (within the image limits) and written as PNG.
bool isConvertibleRaster(const QByteArray& format) {
    static const QList<QByteArray> formats{"tiff", "tif", "ico", "pbm", "pgm", "ppm", "xbm", "xpm"};
    return formats.contains(format);
}

std::optional<std::pair<QByteArray, QString>> webImage(const TextAttachment& attachment) {
    QBuffer buffer;
    buffer.setData(attachment.contents);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    for (const auto& [name, mime] : webImageFormats()) {
        if (format == name)
            return std::pair{attachment.contents, mime};
    }
    if (!isConvertibleRaster(format) || !ImageLimits().allow(attachment.contents))
        return std::nullopt;
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer out(&png);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG"))
        return std::nullopt;
    return std::pair{png, QStringLiteral("image/png")};
}

// A table attachment as an HTML table; empty for any other attachment.
QString tableTag(const TextAttachment& attachment) {
    if (attachment.kind != TableExtension::attachmentKind)
        return {};
    return TableModel::htmlOf(attachment.contents).value_or(QString());
}

QString imageTag(const TextAttachment& attachment) {
    if (!attachment.isImage() || attachment.contents.isEmpty())
        return {};
    const auto image = webImage(attachment);
    if (!image || image->first.size() > MaxImageBytes)
        return {};
    return kImageStart + image->second + QStringLiteral(";base64,") +
           QString::fromLatin1(image->first.toBase64()) + kImageEnd;
}

// ---- inline HTML

std::optional<QString> allowedLink(const TextAttributes& attributes) {
    const QVariant value = attributes.value(TextKey::Link);
    const QString link = TextAttr::linkString(attributes);
    if (link.isEmpty() || !isAllowedLink(value))
        return std::nullopt;
    return link;
}

void wrap(QString& html, const char* tag) {
    html = QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>') + html + QLatin1String("</") +
           QLatin1String(tag) + QLatin1Char('>');
}

QString inlineHTML(const AttributedText& content) {
    QString out;
    const QString& string = content.string();
    for (const AttributedText::Run& run : content.runs()) {
        const TextAttributes& attributes = run.attributes;
        if (const auto attachment = TextAttr::attachment(attributes)) {
            // One image or table per attachment character: equal neighbours share one run.
            const QString table = tableTag(*attachment);
            const QString tag = table.isEmpty() ? imageTag(*attachment) : table;
            const auto count = QStringView(string)
                                   .mid(run.range.location, run.range.length)
                                   .count(AttachmentCharacter);
            for (qsizetype i = 0; i < count; ++i)
                out += tag;
            continue;
        }
        QString html = escaped(QStringView(string).mid(run.range.location, run.range.length), true);
        const auto font = TextAttr::font(attributes);
        if (font && font->isBold())
            wrap(html, "strong");
        if (font && font->italic)
            wrap(html, "em");
        if (TextAttr::intValue(attributes, TextKey::UnderlineStyle) != 0)
            wrap(html, "u");
        if (TextAttr::intValue(attributes, TextKey::StrikethroughStyle) != 0)
            wrap(html, "s");
        if (font && font->monospace)
            wrap(html, "code");
        if (const int superscript = TextAttr::intValue(attributes, TextKey::Superscript))
            wrap(html, superscript > 0 ? "sup" : "sub");
        if (attributes.value(TextKey::RoundedHighlight).isValid())
            wrap(html, "mark");
        if (const auto link = allowedLink(attributes)) {
            html = QStringLiteral("<a href=\"") + escaped(*link, false) + QStringLiteral("\">") +
                   html + QStringLiteral("</a>");
        }
        out += html;
    }
    return out;
}

// ---- markers

bool isBullet(QChar c) {
    return c == u'\u2022' || c == u'\u25E6' || c == u'\u25AA';
}

bool isBallotBox(QChar c) {
    return c == u'\u2610' || c == u'\u2611' || c == u'\u2612';
}

struct OrderedMarker {
    qint64 number = 1;
    QString remainder;
};

// "12. ", "b. " or "iv. ": digits, one lower-case letter, or up to four of i, v, x and l.
std::optional<OrderedMarker> orderedMarker(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    if (dot <= 0 || dot + 1 >= text.size() || text.at(dot + 1) != u' ')
        return std::nullopt;
    const QStringView prefix = QStringView(text).left(dot);
    OrderedMarker marker{1, text.mid(dot + 2)};
    if (std::all_of(prefix.begin(), prefix.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        bool ok = false;
        const qint64 number = prefix.toLongLong(&ok);
        if (ok) {
            marker.number = number;
            return marker;
        }
    }
    if (prefix.size() == 1 && prefix[0] >= u'a' && prefix[0] <= u'z')
        return marker;
    if (prefix.size() <= 4 && std::all_of(prefix.begin(), prefix.end(), [](QChar c) {
            return c == u'i' || c == u'v' || c == u'x' || c == u'l';
        }))
        return marker;
    return std::nullopt;
}

// The text a list item's marker leaves, or the text itself when it has none.
QString withoutMarker(const QString& text) {
    if (text.size() >= 2 && (isBullet(text[0]) || isBallotBox(text[0])) && text[1] == u' ')
        return text.mid(2);
    if (const auto marker = orderedMarker(text))
        return marker->remainder;
    return text;
}

// ---- annotation lookup

// The first entry, in the list's own order, whose range intersects a paragraph. Paragraphs are
// asked for in text order, so entries are swept once instead of scanned per paragraph.
template <class T> class EntryLookup {
public:
    explicit EntryLookup(const QList<Annotations::AnnotationEntry<T>>& entries) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const auto& range = entries[i].range;
            if (range.length < 0)
                continue;
            m_items.push_back({range.location, range.location + range.length, i, entries[i].value});
        }
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const Item& a, const Item& b) { return a.start < b.start; });
    }

    std::optional<T> find(TextRange paragraph) {
        while (m_next < m_items.size() && m_items[m_next].start < paragraph.end())
            m_active.push_back(m_next++);
        std::erase_if(m_active, [&](size_t i) { return m_items[i].end <= paragraph.location; });
        const Item* best = nullptr;
        for (const size_t i : m_active) {
            const Item& item = m_items[i];
            if (item.start < paragraph.end() && paragraph.location < item.end &&
                (!best || item.order < best->order))
                best = &item;
        }
        return best ? std::optional<T>(best->value) : std::nullopt;
    }

private:
    struct Item {
        qint64 start;
        qint64 end;
        qsizetype order;
        T value;
    };
    std::vector<Item> m_items;
    std::vector<size_t> m_active;
    size_t m_next = 0;
};

struct Lookups {
    EntryLookup<qint64> headings;
    EntryLookup<bool> codeBlocks;
    EntryLookup<bool> blockQuotes;
    EntryLookup<Annotations::ListItemData> listItems;
    EntryLookup<bool> taskItems;

    explicit Lookups(const Annotations& a)
        : headings(a.headings), codeBlocks(a.codeBlocks), blockQuotes(a.blockQuotes),
          listItems(a.listItems), taskItems(a.taskItems) {}
};

// ---- classification

// The paragraph's inline HTML from where its marker ends: `stripped` is `rawText` without the
// marker, `rawStart` where `rawText` begins in the body.
QString contentAfterMarker(const AttributedText& body, const QString& rawText,
                           const QString& stripped, qsizetype rawStart) {
    const qsizetype cut = rawText.size() - stripped.size();
    if (cut < 1 || rawStart + cut > body.length())
        return inlineHTML(body);
    return inlineHTML(body.mid(rawStart + cut));
}

ParagraphInfo classify(const AttributedText& text, TextRange paragraph, Lookups& lookups) {
    const QString& string = text.string();
    // The paragraph's separator stays out of its content: inside an element it would read back
    // as a space at the end of the line.
    const TextRange bodyRange{paragraph.location,
                              paragraph.length - terminatorLength(string, paragraph)};
    const AttributedText body = text.mid(bodyRange);
    const auto [rawStart, rawText] =
        trimNewlines(QStringView(string).mid(paragraph.location, paragraph.length));

    ParagraphInfo info;
    info.rawText = rawText;
    using Kind = BlockType::Kind;
    if (const auto level = lookups.headings.find(paragraph)) {
        info.blockType = {Kind::heading, std::clamp<qint64>(*level, 1, 6)};
        info.contentHTML = inlineHTML(body);
    } else if (lookups.codeBlocks.find(paragraph)) {
        info.blockType = {Kind::codeBlock};
        info.contentHTML = escaped(rawText, false);
    } else if (lookups.blockQuotes.find(paragraph)) {
        info.blockType = {Kind::blockQuote};
        info.contentHTML = inlineHTML(body);
    } else if (const auto item = lookups.listItems.find(paragraph)) {
        switch (item->kind) {
        case Annotations::ListKind::bullet:
            info.blockType = {Kind::bulletItem};
            break;
        case Annotations::ListKind::ordered:
            info.blockType = {Kind::orderedItem, 1};
            break;
        case Annotations::ListKind::task:
            info.blockType = {Kind::taskItem, 0, item->isChecked.value_or(false)};
            break;
        }
        info.listLevel = item->level;
        info.contentHTML = contentAfterMarker(body, rawText, withoutMarker(rawText), rawStart);
    } else if (const auto checked = lookups.taskItems.find(paragraph)) {
        info.blockType = {Kind::taskItem, 0, *checked};
        info.listLevel = 1;
        const bool boxed = rawText.size() >= 2 && isBallotBox(rawText[0]) && rawText[1] == u' ';
        info.contentHTML =
            boxed ? contentAfterMarker(body, rawText, rawText.mid(2), rawStart) : inlineHTML(body);
    } else if (rawText.size() >= 2 && isBullet(rawText[0]) && rawText[1] == u' ') {
        info.blockType = {Kind::bulletItem};
        info.listLevel = rawText[0] == u'\u2022' ? 1 : rawText[0] == u'\u25E6' ? 2 : 3;
        info.contentHTML = contentAfterMarker(body, rawText, rawText.mid(2), rawStart);
    } else if (const auto marker = orderedMarker(rawText)) {
        info.blockType = {Kind::orderedItem, marker->number};
        info.listLevel = 1;
        info.contentHTML = contentAfterMarker(body, rawText, marker->remainder, rawStart);
    } else {
        info.contentHTML = inlineHTML(body);
        info.isTable = rawText == QString(AttachmentCharacter) &&
                       info.contentHTML.startsWith(QLatin1String("<table>"));
    }
    return info;
}

// ---- assembly

bool continuesList(const BlockType& first, const BlockType& next) {
    return next.kind == first.kind;
}

void appendList(QString& out, const std::vector<ParagraphInfo>& paragraphs, size_t& index) {
    const BlockType first = paragraphs[index].blockType;
    const bool ordered = first.kind == BlockType::Kind::orderedItem;
    const QString open = ordered ? QStringLiteral("<ol>") : QStringLiteral("<ul>");
    const QString closeWithItem =
        ordered ? QStringLiteral("</li></ol>") : QStringLiteral("</li></ul>");
    qint64 depth = 0;
    for (bool isFirst = true;
         index < paragraphs.size() && continuesList(first, paragraphs[index].blockType);
         ++index, isFirst = false) {
        const ParagraphInfo& item = paragraphs[index];
        const qint64 level = std::max<qint64>(item.listLevel, 1);
        if (level > depth) {
            for (qint64 step = depth; step < level; ++step)
                out += open;
            depth = level;
        } else if (level < depth) {
            for (qint64 step = level; step < depth; ++step)
                out += closeWithItem;
            depth = level;
            out += QLatin1String("</li>");
        } else if (!isFirst) {
            out += QLatin1String("</li>");
        }
        out += QLatin1String("<li>");
        if (item.blockType.kind == BlockType::Kind::taskItem) {
            out += item.blockType.checked
                       ? QLatin1String("<input type=\"checkbox\" checked disabled>")
                       : QLatin1String("<input type=\"checkbox\" disabled>");
            out += u' ';
        }
        out += item.contentHTML;
    }
    for (qint64 step = 0; step < depth; ++step)
        out += closeWithItem;
    out += u'\n';
}

} // namespace

QString serialize(const AttributedText& text, const DocumentAnnotations& annotations,
                  bool editorSize) {
    if (text.isEmpty())
        return {};
    Lookups lookups(annotations);
    std::vector<ParagraphInfo> paragraphs;
    const QString& string = text.string();
    for (qsizetype at = 0; at < text.length();) {
        const TextRange paragraph = AttributedText::paragraphRange(string, {at, 0});
        paragraphs.push_back(classify(text, paragraph, lookups));
        at = std::max(paragraph.end(), at + 1);
    }

    using Kind = BlockType::Kind;
    QString out;
    for (size_t index = 0; index < paragraphs.size();) {
        const ParagraphInfo& info = paragraphs[index];
        switch (info.blockType.kind) {
        case Kind::heading: {
            const QString level = QString::number(info.blockType.number);
            out += QStringLiteral("<h") + level + u'>' + info.contentHTML + QStringLiteral("</h") +
                   level + QStringLiteral(">\n");
            ++index;
            break;
        }
        case Kind::paragraph:
            if (info.isTable)
                out += info.contentHTML + u'\n';
            else if (!info.contentHTML.trimmed().isEmpty())
                out += (editorSize ? kParagraphOpen : QStringLiteral("<p>")) + info.contentHTML +
                       QStringLiteral("</p>\n");
            ++index;
            break;
        case Kind::codeBlock: {
            QStringList lines;
            for (; index < paragraphs.size() && paragraphs[index].blockType.kind == Kind::codeBlock;
                 ++index)
                lines.append(paragraphs[index].contentHTML);
            out += QStringLiteral("<pre><code>") + lines.join(u'\n') +
                   QStringLiteral("</code></pre>\n");
            break;
        }
        case Kind::blockQuote:
            out += QLatin1String("<blockquote>");
            for (;
                 index < paragraphs.size() && paragraphs[index].blockType.kind == Kind::blockQuote;
                 ++index)
                out +=
                    QStringLiteral("<p>") + paragraphs[index].contentHTML + QStringLiteral("</p>");
            out += QLatin1String("</blockquote>\n");
            break;
        case Kind::bulletItem:
        case Kind::orderedItem:
        case Kind::taskItem:
            appendList(out, paragraphs, index);
            break;
        }
    }
    return trimNewlines(out).second;
}

} // namespace penwick::HTMLSerializer
