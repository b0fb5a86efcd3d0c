#include "platform/text/Rtf.h"

#include "platform/text/RtfCodePages.h"
#include "platform/text/TextLists.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

#include <cmath>

namespace penwick {

namespace {

int twips(double points) {
    return int(std::lround(points * 20));
}

// LibreOffice holds superscript text back until its group ends and loses it at a paragraph
// end or after \plain, so raised text goes in a group of its own.
bool isRaised(const TextAttributes& attributes) {
    return TextAttr::intValue(attributes, TextKey::Superscript) > 0;
}

struct FontKey {
    QString family;
    bool monospace = false;
    friend bool operator==(const FontKey&, const FontKey&) = default;
};

class Writer {
public:
    Writer(const AttributedText& text, const RtfWriter::Options& options,
           QList<TextAttachment>* referenced)
        : m_text(text), m_options(options), m_referenced(referenced) {}

    QByteArray write();

private:
    void collectTables();
    void collectLists();
    void writeListTables();
    int fontIndex(const TextAttributes& attributes) const;
    int colorIndex(const QColor& color) const;
    void writeHeader();
    void writeParagraph(TextRange paragraph, int paragraphIndex);
    void writeParagraphProperties(const std::optional<ParagraphStyle>& style);
    void writeCharacterProperties(const TextAttributes& attributes);
    void encodeCharacterProperties(const TextAttributes& attributes);
    void writeRun(QStringView chars, const TextAttributes& attributes);
    void writeRunText(QStringView text);
    void writeAttachment(const TextAttachment& attachment);
    void openLink(const QString& link);
    void closeLink();
    void word(const char* name) {
        m_out += '\\';
        m_out += name;
    }
    void word(const char* name, int parameter) {
        m_out += '\\';
        m_out += name;
        m_out += QByteArray::number(parameter);
    }

    const AttributedText& m_text;
    const RtfWriter::Options& m_options;
    QList<TextAttachment>* m_referenced;
    QByteArray m_out;
    QList<FontKey> m_fonts;
    QList<QColor> m_colors;          // the colour table, in order
    QHash<QRgb, int> m_colorNumbers; // its numbers, for documents of many colours
    // For each paragraph that is a list item: its list override and marker length.
    struct ListParagraph {
        int listOverride = 0;
        int level = 1;
        qsizetype markerLength = 0;
    };
    std::vector<std::optional<ListParagraph>> m_listParagraphs;
    int m_orderedLists = 0;
    QString m_openLink;
    int m_nextReference = 0;
    std::optional<TextAttributes> m_written; // character properties in force
    std::vector<std::pair<TextAttributes, QByteArray>> m_propertyCache;
};

QByteArray Writer::write() {
    collectTables();
    collectLists();
    writeHeader();
    qsizetype position = 0;
    for (int index = 0; position < m_text.length(); ++index) {
        const TextRange paragraph = m_text.paragraphRange({position, 0});
        writeParagraph(paragraph, index);
        position = paragraph.end();
    }
    m_out += "}\n";
    return m_out;
}

// List items in the editor's form (a marker, and the list level and type on the paragraph)
// go out as the word processors' lists, with the marker as the label readers without lists
// show. Bullets share one list; each run of items holding numbers gets a list of its own, so
// other applications number it from its start.
void Writer::collectLists() {
    constexpr int MaxOrderedLists = 1000;
    const QString& string = m_text.string();
    bool previousWasItem = false;
    qsizetype position = 0;
    while (position < m_text.length()) {
        const TextRange paragraph = m_text.paragraphRange({position, 0});
        position = paragraph.end();
        const TextAttributes attributes = m_text.attributesAt(paragraph.location);
        const QString type = attributes.value(TextKey::ListType).toString();
        const QVariant level = attributes.value(TextKey::ListLevel);
        const bool ordered = type == TextList::OrderedType;
        const qsizetype marker =
            (ordered || type == TextList::BulletType) && level.canConvert<int>()
                ? TextList::markerLength(
                      QStringView(string).mid(paragraph.location, paragraph.length), ordered)
                : 0;
        if (marker == 0) {
            m_listParagraphs.emplace_back();
            previousWasItem = false;
            continue;
        }
        if (ordered && (!previousWasItem || m_orderedLists == 0) &&
            m_orderedLists < MaxOrderedLists) {
            ++m_orderedLists;
        }
        m_listParagraphs.push_back(ListParagraph{ordered ? 1 + m_orderedLists : 1,
                                                 std::clamp(level.toInt(), 1, 9), marker});
        previousWasItem = true;
    }
}

void Writer::writeListTables() {
    bool anyBullets = false;
    for (const auto& item : m_listParagraphs) {
        anyBullets = anyBullets || (item && item->listOverride == 1);
    }
    if (!anyBullets && m_orderedLists == 0) {
        return;
    }
    // List 1 holds the bullets, lists 2… the numbers, with the editor's marker for each level.
    const auto list = [&](int id, bool ordered) {
        m_out += "{\\list\\listtemplateid" + QByteArray::number(id) + "\\listhybrid";
        for (int index = 0; index < 9; ++index) {
            const int level = index + 1;
            int format = 23;
            if (ordered) {
                switch (TextList::numberStyle(level)) {
                case TextList::NumberStyle::Decimal:
                    format = 0;
                    break;
                case TextList::NumberStyle::Letters:
                    format = 4;
                    break;
                case TextList::NumberStyle::Roman:
                    format = 2;
                    break;
                }
            }
            m_out += "{\\listlevel\\levelnfc" + QByteArray::number(format) + "\\levelnfcn" +
                     QByteArray::number(format) +
                     "\\leveljc0\\leveljcn0\\levelfollow1\\levelstartat1{\\leveltext";
            if (ordered) {
                m_out += "\\'02\\'0" + QByteArray::number(index) + ".;}{\\levelnumbers\\'01;}";
            } else {
                m_out += "\\'01\\u" +
                         QByteArray::number(int(TextList::bulletMarker(level).front().unicode())) +
                         " ?;}{\\levelnumbers;}";
            }
            m_out += "\\fi0\\li0}";
        }
        m_out += "\\listid" + QByteArray::number(id) + "}\n";
    };
    m_out += "{\\*\\listtable\n";
    list(1, false);
    for (int i = 0; i < m_orderedLists; ++i) {
        list(2 + i, true);
    }
    m_out += "}\n{\\*\\listoverridetable";
    for (int id = 1; id <= 1 + m_orderedLists; ++id) {
        m_out += "{\\listoverride\\listid" + QByteArray::number(id) + "\\listoverridecount0\\ls" +
                 QByteArray::number(id) + "}";
    }
    m_out += "}\n";
}

FontKey fontKeyOf(const TextAttributes& attributes) {
    const auto font = TextAttr::font(attributes);
    return font ? FontKey{font->family, font->monospace} : FontKey{};
}

void Writer::collectTables() {
    m_fonts.append(fontKeyOf({}));
    m_text.enumerateRuns(m_text.fullRange(), [&](TextRange, const TextAttributes& attributes) {
        const FontKey font = fontKeyOf(attributes);
        if (!m_fonts.contains(font)) {
            m_fonts.append(font);
        }
        for (const QString& key : {TextKey::ForegroundColor, TextKey::BackgroundColor}) {
            if (const auto color = TextAttr::color(attributes, key)) {
                if (!m_colorNumbers.contains(color->rgb())) {
                    m_colors.append(color->toRgb());
                    m_colorNumbers.insert(color->rgb(), int(m_colors.size()));
                }
            }
        }
        return true;
    });
}

int Writer::fontIndex(const TextAttributes& attributes) const {
    return int(m_fonts.indexOf(fontKeyOf(attributes)));
}

int Writer::colorIndex(const QColor& color) const {
    return m_colorNumbers.value(color.rgb()); // 0, the automatic colour, is never listed
}

QByteArray escapedAscii(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

void Writer::writeHeader() {
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        m_out += "{\\f" + QByteArray::number(i);
        const FontKey& font = m_fonts[i];
        QString family = font.family;
        if (family.isEmpty()) {
            family = font.monospace ? rtf::SystemMonospaceFontName : rtf::SystemFontName;
        }
        m_out +=
            font.monospace ? "\\fmodern\\fprq1" : (font.family.isEmpty() ? "\\fswiss" : "\\fnil");
        m_out += "\\fcharset0 " + escapedAscii(family) + ";}";
    }
    m_out += "}\n";
    if (!m_colors.isEmpty()) {
        m_out += "{\\colortbl;";
        for (const QColor& color : m_colors) {
            word("red", color.red());
            word("green", color.green());
            word("blue", color.blue());
            m_out += ';';
        }
        m_out += "}\n";
    }
    writeListTables();
}

void Writer::writeParagraphProperties(const std::optional<ParagraphStyle>& style) {
    word("pard");
    if (!style) {
        return;
    }
    switch (style->alignment) {
    case ParagraphStyle::Left:
        word("ql");
        break;
    case ParagraphStyle::Center:
        word("qc");
        break;
    case ParagraphStyle::Right:
        word("qr");
        break;
    case ParagraphStyle::Justified:
        word("qj");
        break;
    case ParagraphStyle::Natural:
        break;
    }
    for (const TabStop& stop : style->tabStops) {
        if (stop.alignment == TabStop::Right) {
            word("tqr");
        } else if (stop.alignment == TabStop::Center) {
            word("tqc");
        } else if (stop.alignment == TabStop::Decimal) {
            word("tqdec");
        }
        word("tx", twips(stop.location));
    }
    const auto nonZero = [&](const char* name, double points) {
        if (twips(points) != 0) {
            word(name, twips(points));
        }
    };
    nonZero("li", style->headIndent);
    nonZero("fi", style->firstLineHeadIndent - style->headIndent);
    nonZero("ri", style->tailIndent);
    nonZero("sb", style->paragraphSpacingBefore);
    nonZero("sa", style->paragraphSpacing);
    if (style->lineHeightMultiple > 0) {
        word("sl", int(std::lround(style->lineHeightMultiple * 240)));
        word("slmult", 1);
    } else if (style->minimumLineHeight > 0 &&
               style->minimumLineHeight == style->maximumLineHeight) {
        word("sl", -twips(style->minimumLineHeight));
        word("slmult", 0);
    } else if (style->minimumLineHeight > 0) {
        word("sl", twips(style->minimumLineHeight));
        word("slmult", 0);
    }
    nonZero("slleading", style->lineSpacing);
}

void Writer::writeCharacterProperties(const TextAttributes& attributes) {
    m_written = attributes;
    // Runs share attribute maps, so a few cached encodings serve a whole document.
    for (const auto& [known, encoded] : m_propertyCache) {
        if (known == attributes) {
            m_out += encoded;
            return;
        }
    }
    const qsizetype start = m_out.size();
    encodeCharacterProperties(attributes);
    if (m_propertyCache.size() >= 64) {
        m_propertyCache.clear();
    }
    m_propertyCache.push_back({attributes, m_out.mid(start)});
}

void Writer::encodeCharacterProperties(const TextAttributes& attributes) {
    word("plain");
    word("f", fontIndex(attributes));
    if (const auto font = TextAttr::font(attributes)) {
        if (font->pointSize > 0) {
            word("fs", int(std::lround(font->pointSize * 2)));
        }
        if (font->isBold()) {
            word("b");
        }
        if (font->italic) {
            word("i");
        }
    }
    switch (TextAttr::intValue(attributes, TextKey::UnderlineStyle)) {
    case 0:
        break;
    case 2:
        word("ulth");
        break;
    case 9:
        word("uldb");
        break;
    default:
        word("ul");
        break;
    }
    switch (TextAttr::intValue(attributes, TextKey::StrikethroughStyle)) {
    case 0:
        break;
    case 9:
        word("striked", 1);
        break;
    default:
        word("strike");
        break;
    }
    const int superscript = TextAttr::intValue(attributes, TextKey::Superscript);
    if (superscript > 0) {
        word("super");
    } else if (superscript < 0) {
        word("sub");
    }
    if (const auto color = TextAttr::color(attributes, TextKey::ForegroundColor)) {
        word("cf", colorIndex(*color));
    }
    if (const auto color = TextAttr::color(attributes, TextKey::BackgroundColor)) {
        // Text tools read \cb; word processors read only the shading colour.
        word("cb", colorIndex(*color));
        word("chcbpat", colorIndex(*color));
    }
    m_out += ' ';
}

void Writer::writeRunText(QStringView text) {
    qsizetype i = 0;
    while (i < text.size()) {
        // Plain ASCII goes out in one piece.
        qsizetype plain = i;
        while (plain < text.size()) {
            const char16_t u = text[plain].unicode();
            if (u < 0x20 || u >= 0x7F || u == '\\' || u == '{' || u == '}') {
                break;
            }
            ++plain;
        }
        if (plain > i) {
            const qsizetype at = m_out.size();
            m_out.resize(at + plain - i);
            for (qsizetype j = i; j < plain; ++j) {
                m_out[at + j - i] = char(text[j].unicode());
            }
            i = plain;
            continue;
        }
        const QChar c = text[i++];
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            m_out += '\\';
            m_out += char(u);
        } else if (u == '\t') {
            m_out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            m_out += "\\line ";
        } else if (u == rtf::SymbolBulletPrivateUse) {
            // Word's Symbol bullet, whose font is not written: the bullet it stands for.
            m_out += "\\'95";
        } else if (u >= 0x20 && u < 0x7F) {
            m_out += char(u);
        } else if (const int byte = rtf::windows1252Byte(c); byte >= 0xA0) {
            static const char hex[] = "0123456789abcdef";
            m_out += "\\'";
            m_out += hex[byte >> 4];
            m_out += hex[byte & 0xF];
        } else {
            // Every other UTF-16 unit, surrogate halves included, as \uN with a "?" fallback.
            m_out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
}

void Writer::openLink(const QString& link) {
    QString target = link;
    target.replace(u'"', QStringLiteral("%22"));
    m_out += "{\\field{\\*\\fldinst{HYPERLINK \"" + escapedAscii(target) + "\"}}{\\fldrslt ";
    m_openLink = link;
}

void Writer::closeLink() {
    if (!m_openLink.isEmpty()) {
        m_out += "}}";
        m_openLink.clear();
        m_written.reset(); // closing the groups brought back the properties from before them
    }
}

void Writer::writeAttachment(const TextAttachment& attachment) {
    if (m_options.attachments == RtfAttachmentMode::References) {
        m_out += "{\\*\\pwattachment" + QByteArray::number(m_nextReference++) + '}';
        if (m_referenced) {
            m_referenced->append(attachment);
        }
        return;
    }
    const bool png = attachment.contents.startsWith("\x89PNG");
    const bool jpeg = attachment.contents.startsWith("\xFF\xD8\xFF");
    if (!attachment.kind.isEmpty() || (!png && !jpeg)) {
        return; // plain RTF has no place for it
    }
    QBuffer buffer;
    buffer.setData(attachment.contents);
    const QSize pixels = QImageReader(&buffer).size();
    m_out += png ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
    if (pixels.isValid()) {
        word("picw", pixels.width());
        word("pich", pixels.height());
    }
    if (attachment.displaySize.isValid() && !attachment.displaySize.isEmpty()) {
        word("picwgoal", twips(attachment.displaySize.width()));
        word("pichgoal", twips(attachment.displaySize.height()));
    }
    const QByteArray hex = attachment.contents.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        m_out += '\n';
        m_out.append(hex.constData() + i, std::min<qsizetype>(128, hex.size() - i));
    }
    m_out += "}";
}

void Writer::writeRun(QStringView chars, const TextAttributes& attributes) {
    const bool raised = isRaised(attributes);
    if (raised) {
        m_out += '{';
    }
    writeCharacterProperties(attributes);
    if (const auto attachment = TextAttr::attachment(attributes)) {
        // Only its own character stands for the attachment.
        for (qsizetype i = 0; i < chars.size(); ++i) {
            if (chars[i] == AttachmentCharacter) {
                writeAttachment(*attachment);
            } else {
                writeRunText(chars.mid(i, 1));
            }
        }
    } else {
        writeRunText(chars);
    }
    if (raised) {
        m_out += '}';
        m_written.reset(); // the group's end brought back the properties from before it
    }
}

void Writer::writeParagraph(TextRange paragraph, int paragraphIndex) {
    writeParagraphProperties(TextAttr::paragraphStyle(m_text.attributesAt(paragraph.location)));
    const QString& string = m_text.string();
    qsizetype contentEnd = paragraph.end();
    while (contentEnd > paragraph.location &&
           AttributedText::isParagraphSeparator(string.at(contentEnd - 1))) {
        --contentEnd;
    }
    qsizetype contentStart = paragraph.location;
    if (const auto& item = m_listParagraphs.at(size_t(paragraphIndex))) {
        word("ls", item->listOverride);
        word("ilvl", item->level - 1);
        m_out += "{\\listtext";
        TextAttributes marker = m_text.attributesAt(paragraph.location);
        marker.remove(TextKey::Link);
        marker.remove(TextKey::Attachment);
        writeCharacterProperties(marker);
        writeRunText(QStringView(string).mid(paragraph.location, item->markerLength));
        m_out += '}';
        m_written.reset(); // the group's end brought back the properties from before it
        contentStart += item->markerLength;
    }
    m_text.enumerateRuns({contentStart, contentEnd - contentStart},
                         [&](TextRange run, const TextAttributes& attributes) {
                             const QString link = TextAttr::linkString(attributes);
                             if (link != m_openLink) {
                                 closeLink();
                                 if (!link.isEmpty()) {
                                     openLink(link);
                                 }
                             }
                             writeRun(QStringView(string).mid(run.location, run.length),
                                      attributes);
                             return true;
                         });
    closeLink();
    if (contentEnd < paragraph.end()) {
        // The terminator keeps its own character attributes.
        TextAttributes terminator = m_text.attributesAt(contentEnd);
        terminator.remove(TextKey::ParagraphStyle);
        terminator.remove(TextKey::Link);
        TextAttributes written = m_written.value_or(TextAttributes{});
        written.remove(TextKey::ParagraphStyle);
        written.remove(TextKey::Attachment);
        written.remove(TextKey::Link);
        if (isRaised(terminator)) {
            m_out += '{';
            writeCharacterProperties(terminator);
            m_out += "\\par}\n";
            m_written.reset();
            return;
        }
        if (!m_written || terminator != written) {
            writeCharacterProperties(terminator);
        }
        m_out += "\\par\n";
    }
}

} // namespace

QByteArray RtfWriter::write(const AttributedText& text, const Options& options,
                            QList<TextAttachment>* referenced) {
    return Writer(text, options, referenced).write();
}

} // namespace penwick
