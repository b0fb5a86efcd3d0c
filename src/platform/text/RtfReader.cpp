#include "platform/text/Rtf.h"

#include "platform/text/RtfCodePages.h"

#include <QHash>
#include <QSet>

#include <cstring>
#include <map>
#include <vector>

namespace penwick {

namespace {

enum class Destination { Text, FontTable, ColorTable, FieldInstruction, Picture, Skip };

struct CharState {
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int underline = 0;
    int strikethrough = 0;
    int superscript = 0;
    int foreground = 0;
    int background = 0;
    bool hidden = false;

    friend bool operator==(const CharState&, const CharState&) = default;
};

struct ParagraphState {
    ParagraphStyle style;
    int lineSpacingTwips = 0;
    bool lineSpacingMultiple = false;
    TabStop::Alignment pendingTab = TabStop::Left;
};

struct Group {
    Destination destination = Destination::Text;
    CharState chars;
    ParagraphState paragraph;
    int unicodeSkip = 1;
    int field = -1;   // index into fields of the innermost field around this group
    int picture = -1; // index into pictures when this group is (inside) a picture
    QString link;
    bool starred = false; // a \* introduced this group's destination
    bool pictureOwner = false;
    bool dropNextAttachmentMark = false;
};

struct FontEntry {
    QString name;
    int charset = 0;
    bool monospace = false;
};

struct Picture {
    enum Format { Unknown, Png, Jpeg } format = Unknown;
    QByteArray data;
    int highNibble = -1;
    int widthGoal = 0;  // twips
    int heightGoal = 0; // twips
    int scaleX = 100;
    int scaleY = 100;
    bool tooLarge = false;
};

class Parser {
public:
    Parser(const QByteArray& input, const RtfReader::Options& options)
        : m_input(input), m_options(options) {}

    std::optional<AttributedText> run(QString* error);

private:
    bool fail(const QString& why) {
        m_error = why;
        return false;
    }
    Group& top() { return m_groups.back(); }
    bool pushGroup();
    void popGroup();
    void controlWord(const QByteArray& word, bool hasParameter, int parameter);
    void controlSymbol(char symbol);
    void textByte(char byte);
    void emitText(const QString& text);
    void flushBytes();
    void endParagraph(bool appendTerminator);
    void finishPicture(const Picture& picture);
    TextAttributes currentAttributes();
    int codePage() const;
    bool consumeSkip();
    void setDestination(Destination destination) { top().destination = destination; }

    const QByteArray& m_input;
    const RtfReader::Options& m_options;
    QString m_error;
    std::vector<Group> m_groups;
    AttributedText m_out;
    qsizetype m_paragraphStart = 0;
    QByteArray m_pendingBytes;
    ParagraphState m_lastParagraph; // of the text emitted last, for a final paragraph
    int m_skipRemaining = 0;
    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    std::map<int, FontEntry> m_fonts;
    int m_currentFontEntry = -1;
    QByteArray m_fontNameBytes;
    QList<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
    QList<QString> m_fieldInstructions;
    std::vector<Picture> m_pictures;
    bool m_nextIsStarred = false;
    bool m_done = false;
    // Cache of the attributes for the last char state, so runs of text cost one lookup.
    bool m_attributesValid = false;
    CharState m_cachedChars;
    QString m_cachedLink;
    TextAttributes m_cachedAttributes;
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<AttributedText> Parser::run(QString* error) {
    const auto failed = [&](const QString& why) -> std::optional<AttributedText> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    if (m_input.size() > m_options.limits.maxInputBytes) {
        return failed(QStringLiteral("The RTF document is larger than the size limit."));
    }
    if (!RtfReader::looksLikeRtf(m_input)) {
        return failed(QStringLiteral("The data is not an RTF document."));
    }
    const char* p = m_input.constData();
    const char* const end = p + m_input.size();
    while (p < end && *p != '{') {
        ++p;
    }
    while (p < end && !m_done) {
        const char c = *p;
        if (c == '{') {
            ++p;
            if (!pushGroup()) {
                return failed(m_error);
            }
        } else if (c == '}') {
            ++p;
            popGroup();
        } else if (c == '\\') {
            ++p;
            if (p >= end) {
                break;
            }
            if (isLetter(*p)) {
                const char* start = p;
                while (p < end && isLetter(*p) && p - start < 32) {
                    ++p;
                }
                const QByteArray word(start, p - start);
                while (p < end && isLetter(*p)) { // overlong words are cut, not misread
                    ++p;
                }
                bool hasParameter = false;
                bool negative = false;
                qint64 value = 0;
                if (p < end && *p == '-' && p + 1 < end && isDigit(p[1])) {
                    negative = true;
                    ++p;
                }
                int digits = 0;
                while (p < end && isDigit(*p)) {
                    if (digits++ < 10) {
                        value = value * 10 + (*p - '0');
                    }
                    hasParameter = true;
                    ++p;
                }
                value = std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX);
                if (p < end && *p == ' ') {
                    ++p;
                }
                if (word == "bin" && hasParameter) {
                    // Raw bytes follow; they are data, never syntax.
                    const qsizetype count = std::clamp<qint64>(value, 0, end - p);
                    if (top().destination == Destination::Picture && top().picture >= 0) {
                        Picture& picture = m_pictures[top().picture];
                        if (picture.data.size() + count > m_options.limits.maxImageBytes) {
                            picture.tooLarge = true;
                        } else {
                            picture.data.append(p, count);
                        }
                    }
                    p += count;
                    continue;
                }
                controlWord(word, hasParameter, int(value));
            } else if (*p == '\'') {
                ++p;
                if (end - p >= 2 && hexValue(p[0]) >= 0 && hexValue(p[1]) >= 0) {
                    const char byte = char(hexValue(p[0]) * 16 + hexValue(p[1]));
                    p += 2;
                    if (!consumeSkip()) {
                        textByte(byte);
                    }
                }
            } else {
                controlSymbol(*p);
                ++p;
            }
        } else if (c == '\r' || c == '\n') {
            ++p;
        } else {
            ++p;
            if (!consumeSkip()) {
                textByte(c);
            }
        }
    }
    if (m_groups.empty() && !m_done) {
        return failed(QStringLiteral("The data is not an RTF document."));
    }
    flushBytes();
    endParagraph(false);
    return m_out;
}

bool Parser::consumeSkip() {
    if (m_skipRemaining > 0) {
        --m_skipRemaining;
        return true;
    }
    return false;
}

bool Parser::pushGroup() {
    flushBytes();
    m_skipRemaining = 0;
    if (int(m_groups.size()) >= m_options.limits.maxGroupDepth) {
        return fail(QStringLiteral("The RTF document nests groups too deeply."));
    }
    Group group = m_groups.empty() ? Group{} : m_groups.back();
    group.starred = false;
    group.pictureOwner = false;
    group.dropNextAttachmentMark = false;
    m_groups.push_back(std::move(group));
    return true;
}

void Parser::popGroup() {
    flushBytes();
    m_skipRemaining = 0;
    m_nextIsStarred = false;
    if (m_groups.empty()) {
        m_done = true;
        return;
    }
    const Group closed = m_groups.back();
    m_groups.pop_back();
    if (closed.destination == Destination::FontTable && m_currentFontEntry >= 0 &&
        !m_fontNameBytes.isEmpty()) {
        // A font entry whose ";" is missing still names its font.
        auto& font = m_fonts[m_currentFontEntry];
        font.name = rtf::decode(m_fontNameBytes, 1252).trimmed();
        m_fontNameBytes.clear();
    }
    if (closed.pictureOwner && closed.picture >= 0) {
        finishPicture(m_pictures[closed.picture]);
    }
    if (m_groups.empty()) {
        m_done = true;
        return;
    }
    if (closed.dropNextAttachmentMark) {
        top().dropNextAttachmentMark = true;
    }
    m_attributesValid = m_attributesValid && top().chars == m_cachedChars &&
                        top().link == m_cachedLink;
}

int Parser::codePage() const {
    const int font = m_groups.back().chars.font >= 0 ? m_groups.back().chars.font : m_defaultFont;
    const auto it = m_fonts.find(font);
    const int charset = it != m_fonts.end() ? it->second.charset : 0;
    return rtf::codePageForCharset(charset, m_documentCodePage);
}

void Parser::textByte(char byte) {
    Group& group = top();
    switch (group.destination) {
    case Destination::Text:
        if (group.dropNextAttachmentMark) {
            group.dropNextAttachmentMark = false;
            if (uchar(byte) == 0xAC) { // the mark that stood for an unsaved attachment
                return;
            }
        }
        if (!group.chars.hidden) {
            m_pendingBytes.append(byte);
        }
        break;
    case Destination::FontTable:
        if (byte == ';') {
            if (m_currentFontEntry >= 0) {
                m_fonts[m_currentFontEntry].name = rtf::decode(m_fontNameBytes, 1252).trimmed();
            }
            m_fontNameBytes.clear();
        } else if (m_fontNameBytes.size() < 256) {
            m_fontNameBytes.append(byte);
        }
        break;
    case Destination::ColorTable:
        if (byte == ';') {
            if (m_colors.size() < 4096) {
                m_colors.append(m_red < 0 && m_green < 0 && m_blue < 0
                                    ? QColor()
                                    : QColor(std::clamp(m_red, 0, 255),
                                             std::clamp(m_green, 0, 255),
                                             std::clamp(m_blue, 0, 255)));
            }
            m_red = m_green = m_blue = -1;
        }
        break;
    case Destination::FieldInstruction:
        if (group.field >= 0 && m_fieldInstructions[group.field].size() < 8192) {
            m_fieldInstructions[group.field].append(QChar(uchar(byte)));
        }
        break;
    case Destination::Picture:
        if (group.picture >= 0) {
            Picture& picture = m_pictures[group.picture];
            const int nibble = hexValue(byte);
            if (nibble < 0 || picture.tooLarge) {
                break;
            }
            if (picture.highNibble < 0) {
                picture.highNibble = nibble;
            } else {
                if (picture.data.size() >= m_options.limits.maxImageBytes) {
                    picture.tooLarge = true;
                    picture.data.clear();
                } else {
                    picture.data.append(char(picture.highNibble * 16 + nibble));
                }
                picture.highNibble = -1;
            }
        }
        break;
    case Destination::Skip:
        break;
    }
}

void Parser::flushBytes() {
    if (m_pendingBytes.isEmpty()) {
        return;
    }
    const bool ascii = std::all_of(m_pendingBytes.cbegin(), m_pendingBytes.cend(),
                                   [](char c) { return uchar(c) < 0x80; });
    const QString text = ascii ? QString::fromLatin1(m_pendingBytes)
                               : rtf::decode(m_pendingBytes, codePage());
    m_pendingBytes.clear();
    emitText(text);
}

TextAttributes Parser::currentAttributes() {
    const Group& group = top();
    if (m_attributesValid && group.chars == m_cachedChars && group.link == m_cachedLink) {
        return m_cachedAttributes;
    }
    const CharState& chars = group.chars;
    TextAttributes attributes;
    TextFont font;
    const auto entry = m_fonts.find(chars.font >= 0 ? chars.font : m_defaultFont);
    if (entry != m_fonts.end()) {
        font.family = entry->second.name;
        font.monospace = entry->second.monospace;
    }
    font.pointSize = chars.halfPoints / 2.0;
    font.weight = chars.bold ? TextFont::Bold : TextFont::Regular;
    font.italic = chars.italic;
    attributes.insert(TextKey::Font, QVariant::fromValue(font));
    const auto color = [&](int index) {
        return index > 0 && index < m_colors.size() ? m_colors.at(index) : QColor();
    };
    if (const QColor c = color(chars.foreground); c.isValid()) {
        attributes.insert(TextKey::ForegroundColor, c);
    }
    if (const QColor c = color(chars.background); c.isValid()) {
        attributes.insert(TextKey::BackgroundColor, c);
    }
    if (chars.underline != 0) {
        attributes.insert(TextKey::UnderlineStyle, chars.underline);
    }
    if (chars.strikethrough != 0) {
        attributes.insert(TextKey::StrikethroughStyle, chars.strikethrough);
    }
    if (chars.superscript != 0) {
        attributes.insert(TextKey::Superscript, chars.superscript);
    }
    if (!group.link.isEmpty()) {
        attributes.insert(TextKey::Link, QUrl(group.link));
    }
    m_cachedChars = chars;
    m_cachedLink = group.link;
    m_cachedAttributes = attributes;
    m_attributesValid = true;
    return attributes;
}

void Parser::emitText(const QString& text) {
    if (text.isEmpty() || top().destination != Destination::Text || top().chars.hidden) {
        return;
    }
    top().dropNextAttachmentMark = false;
    m_out.append(text, currentAttributes());
    m_lastParagraph = top().paragraph;
}

void Parser::endParagraph(bool appendTerminator) {
    if (appendTerminator) {
        emitText(QStringLiteral("\n"));
    }
    const TextRange paragraph{m_paragraphStart, m_out.length() - m_paragraphStart};
    if (!paragraph.isEmpty()) {
        const ParagraphState& state =
            appendTerminator && !m_groups.empty() ? top().paragraph : m_lastParagraph;
        ParagraphStyle style = state.style;
        if (state.lineSpacingTwips > 0 && state.lineSpacingMultiple) {
            style.lineHeightMultiple = state.lineSpacingTwips / 240.0;
        } else if (state.lineSpacingTwips > 0) {
            style.minimumLineHeight = state.lineSpacingTwips / 20.0;
        } else if (state.lineSpacingTwips < 0) {
            style.minimumLineHeight = style.maximumLineHeight = -state.lineSpacingTwips / 20.0;
        }
        if (style != ParagraphStyle{}) {
            m_out.addAttribute(TextKey::ParagraphStyle, QVariant::fromValue(style), paragraph);
        }
    }
    m_paragraphStart = m_out.length();
}

void Parser::finishPicture(const Picture& picture) {
    if (picture.tooLarge || picture.data.isEmpty() || picture.format == Picture::Unknown) {
        return; // metafiles and bitmaps have no place in the text
    }
    // A PNG or JPEG declaration must also hold PNG or JPEG bytes.
    static const QByteArray pngMagic("\x89PNG\r\n\x1a\n", 8);
    QString mimeType;
    QString extension;
    if (picture.data.startsWith(pngMagic)) {
        mimeType = QStringLiteral("image/png");
        extension = QStringLiteral("png");
    } else if (picture.data.startsWith("\xFF\xD8\xFF")) {
        mimeType = QStringLiteral("image/jpeg");
        extension = QStringLiteral("jpg");
    } else {
        return;
    }
    TextAttachment attachment;
    attachment.contents = picture.data;
    attachment.mimeType = mimeType;
    attachment.fileName = QStringLiteral("image.") + extension;
    if (picture.widthGoal > 0 && picture.heightGoal > 0) {
        attachment.displaySize = QSizeF(picture.widthGoal / 20.0 * picture.scaleX / 100.0,
                                        picture.heightGoal / 20.0 * picture.scaleY / 100.0);
    }
    flushBytes();
    if (top().destination != Destination::Text && top().destination != Destination::Picture) {
        return;
    }
    TextAttributes attributes = currentAttributes();
    attributes.insert(TextKey::Attachment, QVariant::fromValue(attachment));
    m_out.append(QString(AttachmentCharacter), attributes);
    m_lastParagraph = top().paragraph;
}

void Parser::controlSymbol(char symbol) {
    if (symbol == '*') {
        m_nextIsStarred = true;
        return;
    }
    if (consumeSkip()) {
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        textByte(symbol);
        break;
    case '~':
        flushBytes();
        emitText(QString(QChar(0x00A0)));
        break;
    case '_':
        flushBytes();
        emitText(QString(QChar(0x2011)));
        break;
    case '\n':
    case '\r':
        controlWord("par", false, 0);
        break;
    default: // \- optional hyphen, \: index entries and the rest carry nothing we keep
        break;
    }
}

void Parser::controlWord(const QByteArray& word, bool hasParameter, int parameter) {
    const bool starred = m_nextIsStarred;
    m_nextIsStarred = false;
    Group& group = top();
    if (group.destination == Destination::Skip) {
        return;
    }
    if (m_skipRemaining > 0 && word != "u") {
        --m_skipRemaining;
        return;
    }
    const int value = hasParameter ? parameter : 1;
    const auto characters = [&](auto change) {
        flushBytes();
        change(top().chars);
    };
    const auto destination = [&](Destination d) {
        flushBytes();
        top().destination = d;
        top().starred = starred;
    };

    // Destinations first: they decide what the rest of the group means.
    if (word == "fonttbl") {
        destination(Destination::FontTable);
        m_currentFontEntry = -1;
        m_fontNameBytes.clear();
        return;
    }
    if (word == "colortbl") {
        destination(Destination::ColorTable);
        m_red = m_green = m_blue = -1;
        return;
    }
    if (word == "fldinst") {
        destination(Destination::FieldInstruction);
        return;
    }
    if (word == "fldrslt") {
        flushBytes();
        if (group.field >= 0) {
            const QString instruction = m_fieldInstructions[group.field].trimmed();
            if (instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
                QString target = instruction.mid(9).trimmed();
                if (target.startsWith(u'"')) {
                    const qsizetype close = target.indexOf(u'"', 1);
                    target = target.mid(1, close < 0 ? -1 : close - 1);
                } else {
                    target = target.section(u' ', 0, 0);
                }
                top().link = target;
            }
        }
        top().destination = Destination::Text;
        return;
    }
    if (word == "field") {
        flushBytes();
        m_fieldInstructions.append(QString());
        top().field = int(m_fieldInstructions.size()) - 1;
        return;
    }
    if (word == "pict") {
        destination(Destination::Picture);
        m_pictures.push_back(Picture{});
        top().picture = int(m_pictures.size()) - 1;
        top().pictureOwner = true;
        return;
    }
    if (word == "pwattachment" && starred) {
        destination(Destination::Skip);
        if (m_options.attachments && hasParameter) {
            if (const auto attachment = m_options.attachments(parameter)) {
                // The reference's group is skipped; the character belongs to its parent.
                Group& parent = m_groups[m_groups.size() - 2];
                if (parent.destination == Destination::Text && !parent.chars.hidden) {
                    std::swap(m_groups.back(), parent);
                    TextAttributes attributes = currentAttributes();
                    std::swap(m_groups.back(), parent);
                    attributes.insert(TextKey::Attachment, QVariant::fromValue(*attachment));
                    m_out.append(QString(AttachmentCharacter), attributes);
                    m_lastParagraph = parent.paragraph;
                }
            }
        }
        return;
    }
    if (word == "shppict" || word == "listtext" || word == "pntext") {
        return; // fallback content other readers show: keep it
    }
    if (word == "NeXTGraphic") {
        destination(Destination::Skip);
        top().dropNextAttachmentMark = true;
        return;
    }
    static const QSet<QByteArray> skipped{
        "stylesheet", "info",       "header",     "headerl",  "headerr",    "headerf",
        "footer",     "footerl",    "footerr",    "footerf",  "footnote",   "annotation",
        "nonshppict", "pn",         "listtable",  "listoverridetable", "rsidtbl", "xmlnstbl",
        "themedata",  "colorschememapping",       "latentstyles",      "datastore",
        "generator",  "pgdsctbl",   "objdata",    "bkmkstart",         "bkmkend",
        "ftnsep",     "ftnsepc",    "aftnsep",    "aftnsepc", "revtbl", "expandedcolortbl",
        "template",   "docvar",     "userprops",  "mmathPr",  "atnid", "atnauthor",
        "txe",        "xe",         "tc",         "shpinst",  "fldtype", "formfield",
    };
    if (starred || skipped.contains(word)) {
        destination(Destination::Skip);
        return;
    }

    switch (group.destination) {
    case Destination::FontTable:
        if (word == "f") {
            if (m_currentFontEntry >= 0 && !m_fontNameBytes.isEmpty()) {
                m_fonts[m_currentFontEntry].name = rtf::decode(m_fontNameBytes, 1252).trimmed();
            }
            m_fontNameBytes.clear();
            m_currentFontEntry = parameter;
            if (m_fonts.size() < 4096) {
                m_fonts[parameter];
            }
        } else if (word == "fcharset" && m_fonts.count(m_currentFontEntry)) {
            m_fonts[m_currentFontEntry].charset = parameter;
        } else if ((word == "fmodern" || (word == "fprq" && parameter == 1)) &&
                   m_fonts.count(m_currentFontEntry)) {
            m_fonts[m_currentFontEntry].monospace = true;
        }
        return;
    case Destination::ColorTable:
        if (word == "red") {
            m_red = parameter;
        } else if (word == "green") {
            m_green = parameter;
        } else if (word == "blue") {
            m_blue = parameter;
        }
        return;
    case Destination::Picture:
        if (group.picture >= 0) {
            Picture& picture = m_pictures[group.picture];
            if (word == "pngblip") {
                picture.format = Picture::Png;
            } else if (word == "jpegblip") {
                picture.format = Picture::Jpeg;
            } else if (word == "picwgoal") {
                picture.widthGoal = std::max(parameter, 0);
            } else if (word == "pichgoal") {
                picture.heightGoal = std::max(parameter, 0);
            } else if (word == "picscalex") {
                picture.scaleX = std::clamp(parameter, 1, 10000);
            } else if (word == "picscaley") {
                picture.scaleY = std::clamp(parameter, 1, 10000);
            }
        }
        return;
    case Destination::FieldInstruction:
    case Destination::Skip:
        return;
    case Destination::Text:
        break;
    }

    // Document, character and paragraph properties, and special characters.
    if (word == "ansicpg") {
        m_documentCodePage = parameter;
    } else if (word == "mac") {
        m_documentCodePage = 10000;
    } else if (word == "pc") {
        m_documentCodePage = 437;
    } else if (word == "pca") {
        m_documentCodePage = 850;
    } else if (word == "deff") {
        m_defaultFont = parameter;
    } else if (word == "uc") {
        top().unicodeSkip = std::clamp(parameter, 0, 16);
    } else if (word == "u") {
        flushBytes();
        const char16_t unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
        emitText(QString(QChar(unit)));
        m_skipRemaining = top().unicodeSkip;
    } else if (word == "par" || word == "row") {
        flushBytes();
        endParagraph(true);
    } else if (word == "line") {
        flushBytes();
        emitText(QString(QChar(QChar::LineSeparator)));
    } else if (word == "tab" || word == "cell") {
        flushBytes();
        emitText(QStringLiteral("\t"));
    } else if (word == "emdash" || word == "endash" || word == "bullet" || word == "lquote" ||
               word == "rquote" || word == "ldblquote" || word == "rdblquote" ||
               word == "emspace" || word == "enspace" || word == "zwj" || word == "zwnj") {
        static const QHash<QByteArray, char16_t> special{
            {"emdash", 0x2014},    {"endash", 0x2013},    {"bullet", 0x2022},
            {"lquote", 0x2018},    {"rquote", 0x2019},    {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"emspace", 0x2003},   {"enspace", 0x2002},
            {"zwj", 0x200D},       {"zwnj", 0x200C}};
        flushBytes();
        emitText(QString(QChar(special.value(word))));
    } else if (word == "plain") {
        characters([&](CharState& c) { c = CharState{}; });
    } else if (word == "f") {
        characters([&](CharState& c) { c.font = parameter; });
    } else if (word == "fs") {
        characters([&](CharState& c) { c.halfPoints = std::clamp(value, 1, 3276); });
    } else if (word == "b") {
        characters([&](CharState& c) { c.bold = value != 0; });
    } else if (word == "i") {
        characters([&](CharState& c) { c.italic = value != 0; });
    } else if (word == "ul" || word == "uld" || word == "uldash" || word == "uldashd" ||
               word == "uldashdd" || word == "ulw" || word == "ulwave" || word == "ulhwave" ||
               word == "ulthd" || word == "ulthdash") {
        characters([&](CharState& c) { c.underline = value != 0 ? 1 : 0; });
    } else if (word == "uldb" || word == "ululdbwave") {
        characters([&](CharState& c) { c.underline = value != 0 ? 9 : 0; });
    } else if (word == "ulth") {
        characters([&](CharState& c) { c.underline = value != 0 ? 2 : 0; });
    } else if (word == "ulnone") {
        characters([&](CharState& c) { c.underline = 0; });
    } else if (word == "strike") {
        characters([&](CharState& c) { c.strikethrough = value != 0 ? 1 : 0; });
    } else if (word == "striked") {
        characters([&](CharState& c) { c.strikethrough = value != 0 ? 9 : 0; });
    } else if (word == "super") {
        characters([&](CharState& c) { c.superscript = 1; });
    } else if (word == "sub") {
        characters([&](CharState& c) { c.superscript = -1; });
    } else if (word == "nosupersub") {
        characters([&](CharState& c) { c.superscript = 0; });
    } else if (word == "cf") {
        characters([&](CharState& c) { c.foreground = parameter; });
    } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
        characters([&](CharState& c) { c.background = parameter; });
    } else if (word == "v") {
        characters([&](CharState& c) { c.hidden = value != 0; });
    } else if (word == "pard") {
        flushBytes();
        top().paragraph = ParagraphState{};
    } else if (word == "ql" || word == "qc" || word == "qr" || word == "qj") {
        static const QHash<QByteArray, ParagraphStyle::Alignment> alignments{
            {"ql", ParagraphStyle::Left},
            {"qc", ParagraphStyle::Center},
            {"qr", ParagraphStyle::Right},
            {"qj", ParagraphStyle::Justified}};
        top().paragraph.style.alignment = alignments.value(word);
    } else if (word == "li") {
        ParagraphStyle& style = top().paragraph.style;
        const double firstLineOffset = style.firstLineHeadIndent - style.headIndent;
        style.headIndent = parameter / 20.0;
        style.firstLineHeadIndent = style.headIndent + firstLineOffset;
    } else if (word == "fi") {
        ParagraphStyle& style = top().paragraph.style;
        style.firstLineHeadIndent = style.headIndent + parameter / 20.0;
    } else if (word == "ri") {
        top().paragraph.style.tailIndent = parameter / 20.0;
    } else if (word == "sb") {
        top().paragraph.style.paragraphSpacingBefore = parameter / 20.0;
    } else if (word == "sa") {
        top().paragraph.style.paragraphSpacing = parameter / 20.0;
    } else if (word == "sl") {
        top().paragraph.lineSpacingTwips = hasParameter ? parameter : 0;
    } else if (word == "slmult") {
        top().paragraph.lineSpacingMultiple = value != 0;
    } else if (word == "slleading") {
        top().paragraph.style.lineSpacing = parameter / 20.0;
    } else if (word == "tqr" || word == "tqc" || word == "tqdec") {
        top().paragraph.pendingTab = word == "tqr"   ? TabStop::Right
                                     : word == "tqc" ? TabStop::Center
                                                     : TabStop::Decimal;
    } else if (word == "tx") {
        ParagraphState& paragraph = top().paragraph;
        if (paragraph.style.tabStops.size() < 256) {
            paragraph.style.tabStops.append({parameter / 20.0, paragraph.pendingTab});
        }
        paragraph.pendingTab = TabStop::Left;
    }
}

} // namespace

bool RtfReader::looksLikeRtf(const QByteArray& data) {
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' ||
                               data[i] == '\n')) {
        ++i;
    }
    return data.mid(i, 5) == "{\\rtf";
}

std::optional<AttributedText> RtfReader::read(const QByteArray& rtf, const Options& options,
                                              QString* error) {
    return Parser(rtf, options).run(error);
}

} // namespace penwick
