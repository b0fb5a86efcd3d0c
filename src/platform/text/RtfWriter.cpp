#include "platform/text/Rtf.h"

#include "platform/text/RtfCodePages.h"
#include "platform/text/TextLists.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace penwick {

namespace {

int twips(double points) {
    return int(std::lround(points * 20));
}

// The RTF being written: bytes go straight into the buffer, which grows by doubling.
class RtfBytes {
public:
    explicit RtfBytes(qsizetype capacity) { grow(capacity); }

    // Room for `count` more bytes, to be written through `cursor()` and `advance()`.
    void reserve(qsizetype count) {
        if (m_end - m_at < count) {
            grow(count);
        }
    }
    char* cursor() { return m_at; }
    void advance(char* to) { m_at = to; }

    RtfBytes& operator+=(char c) {
        reserve(1);
        *m_at++ = c;
        return *this;
    }
    RtfBytes& operator+=(std::string_view text) {
        append(text.data(), qsizetype(text.size()));
        return *this;
    }
    void append(const char* data, qsizetype size) {
        reserve(size);
        std::memcpy(m_at, data, size_t(size));
        m_at += size;
    }
    // In decimal, as QByteArray::number writes it.
    void number(qint64 value) {
        reserve(20);
        m_at = writeNumber(m_at, value);
    }
    static char* writeNumber(char* out, qint64 value) {
        quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
        if (value < 0) {
            *out++ = '-';
        }
        char digits[20];
        int count = 0;
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude > 0);
        while (count > 0) {
            *out++ = digits[--count];
        }
        return out;
    }

    QByteArray take() {
        m_bytes.truncate(m_at - m_bytes.constData());
        m_at = m_end = nullptr;
        return std::exchange(m_bytes, QByteArray());
    }

private:
    void grow(qsizetype count) {
        const qsizetype used = m_at ? m_at - m_bytes.constData() : 0;
        m_bytes.resize(std::max(used + count, m_bytes.size() * 2));
        m_at = m_bytes.data() + used;
        m_end = m_bytes.data() + m_bytes.size();
    }

    QByteArray m_bytes;
    char* m_at = nullptr;
    char* m_end = nullptr;
};

// The keys a run's properties are written from.
enum class Key {
    Font,
    Foreground,
    Background,
    Underline,
    Strikethrough,
    Superscript,
    Link,
    Attachment,
    ParagraphStyle,
    Other
};

// Keys made from the TextKey constants share their characters, so most keys are known by
// their address; the rest by their characters.
Key keyOf(const QString& key) {
    static const std::array<const QString*, 9> known = {
        &TextKey::Font,           &TextKey::ForegroundColor,    &TextKey::BackgroundColor,
        &TextKey::UnderlineStyle, &TextKey::StrikethroughStyle, &TextKey::Superscript,
        &TextKey::Link,           &TextKey::Attachment,         &TextKey::ParagraphStyle};
    for (size_t i = 0; i < known.size(); ++i) {
        if (key.constData() == known[i]->constData() && key.size() == known[i]->size()) {
            return Key(i);
        }
    }
    for (size_t i = 0; i < known.size(); ++i) {
        if (key == *known[i]) {
            return Key(i);
        }
    }
    return Key::Other;
}

// What a run's properties are written from, found in one pass over its attributes (the
// pointers point into them).
struct CharacterFormat {
    const TextFont* font = nullptr;
    int underline = 0;
    int strikethrough = 0;
    int superscript = 0;
    const QColor* foreground = nullptr;
    const QColor* background = nullptr;
    const QVariant* link = nullptr;
    const TextAttachment* attachment = nullptr;
    bool hasAttachmentKey = false; // whatever its value
    const ParagraphStyle* paragraphStyle = nullptr;
};

template <typename T> const T* typed(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<T>() ? static_cast<const T*>(value.constData())
                                                        : nullptr;
}

int intOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<int>()) {
        return *static_cast<const int*>(value.constData());
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

CharacterFormat characterFormat(const TextAttributes& attributes) {
    CharacterFormat format;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        switch (keyOf(it.key())) {
        case Key::Font:
            format.font = typed<TextFont>(*it);
            break;
        case Key::Foreground:
            format.foreground = typed<QColor>(*it);
            break;
        case Key::Background:
            format.background = typed<QColor>(*it);
            break;
        case Key::Underline:
            format.underline = intOf(*it);
            break;
        case Key::Strikethrough:
            format.strikethrough = intOf(*it);
            break;
        case Key::Superscript:
            format.superscript = intOf(*it);
            break;
        case Key::Link:
            format.link = &*it;
            break;
        case Key::Attachment:
            format.attachment = typed<TextAttachment>(*it);
            format.hasAttachmentKey = true;
            break;
        case Key::ParagraphStyle:
            format.paragraphStyle = typed<ParagraphStyle>(*it);
            break;
        case Key::Other:
            break;
        }
    }
    return format;
}

// LibreOffice holds superscript text back until its group ends and loses it at a paragraph
// end or after \plain, so raised text goes in a group of its own.
bool isRaised(const CharacterFormat& format) {
    return format.superscript > 0;
}

// The link as text (see TextAttr::linkString).
QString linkString(const QVariant* link) {
    if (!link) {
        return {};
    }
    if (const QUrl* url = typed<QUrl>(*link)) {
        return url->toString(QUrl::FullyEncoded);
    }
    if (const QString* text = typed<QString>(*link)) {
        return *text;
    }
    return {};
}

// Whether `a` without the keys `skipA` names equals `b` without the keys `skipB` names, as
// comparing the maps after removing those keys would tell.
template <typename SkipA, typename SkipB>
bool equalWithout(const TextAttributes& a, SkipA skipA, const TextAttributes& b, SkipB skipB) {
    auto i = a.cbegin();
    auto j = b.cbegin();
    for (;;) {
        while (i != a.cend() && skipA(i.key())) {
            ++i;
        }
        while (j != b.cend() && skipB(j.key())) {
            ++j;
        }
        if (i == a.cend() || j == b.cend()) {
            return i == a.cend() && j == b.cend();
        }
        if (i.key() != j.key() || i.value() != j.value()) {
            return false;
        }
        ++i;
        ++j;
    }
}

struct FontKey {
    QString family;
    bool monospace = false;
    friend bool operator==(const FontKey&, const FontKey&) = default;
};

size_t qHash(const FontKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.family, key.monospace);
}

// Per UTF-16 unit below 0x80: whether it goes out as itself.
constexpr std::array<bool, 128> kPlainAscii = [] {
    std::array<bool, 128> table{};
    for (int c = 0x20; c < 0x7F; ++c) {
        table[size_t(c)] = c != '\\' && c != '{' && c != '}';
    }
    return table;
}();

// A run of the text and what its properties are written from, resolved once for the tables
// and the writing alike.
struct RunFormat {
    qsizetype start = 0;
    qsizetype end = 0;
    const TextAttributes* attributes = nullptr; // the text's own
    CharacterFormat format;
    int font = 0;       // in the font table
    int foreground = 0; // in the colour table, when the format has one
    int background = 0;
    int link = -1; // into Writer::m_links; -1 for none
};

// A link target as it is written: its text, and the bytes that open its field.
struct LinkTarget {
    QString text;
    QByteArray opening;
};

class Writer {
public:
    Writer(const AttributedText& text, const RtfWriter::Options& options,
           QList<TextAttachment>* referenced)
        : m_text(text), m_options(options), m_referenced(referenced),
          m_out(2 * text.length() + 16 * text.runCount() + 4096) {}

    QByteArray write();

private:
    TextRange paragraphAt(qsizetype position) const;
    void collectRuns();
    void collectLists();
    void writeListTables();
    int fontIndex(const TextFont* font);
    int colorIndex(const QColor& color);
    int linkIndex(const QVariant* link);
    const RunFormat& runAt(qsizetype position) const;
    void writeHeader();
    void writeParagraph(TextRange paragraph, int paragraphIndex);
    void writeParagraphProperties(const ParagraphStyle* style);
    // `attributes` must outlive the properties' use as m_written.
    void writeCharacterProperties(const TextAttributes& attributes, const CharacterFormat& format,
                                  int font, int foreground, int background);
    void writeCharacterProperties(const TextAttributes& attributes);
    void writeRun(QStringView chars, const RunFormat& run);
    void writeRunText(QStringView text);
    void writeAttachment(const TextAttachment& attachment);
    void openLink(int link);
    void closeLink();
    void escapedAscii(const QString& text);
    void escapedAscii(const QString& text, QByteArray& out);
    // A control word, written with one check for room.
    template <size_t N> void word(const char (&name)[N]) {
        m_out.reserve(N);
        char* out = m_out.cursor();
        *out = '\\';
        std::memcpy(out + 1, name, N - 1);
        m_out.advance(out + N);
    }
    template <size_t N> void word(const char (&name)[N], qint64 parameter) {
        m_out.reserve(N + 20);
        char* out = m_out.cursor();
        *out = '\\';
        std::memcpy(out + 1, name, N - 1);
        m_out.advance(RtfBytes::writeNumber(out + N, parameter));
    }
    void word(std::string_view name, qint64 parameter) {
        m_out += '\\';
        m_out += name;
        m_out.number(parameter);
    }

    const AttributedText& m_text;
    const RtfWriter::Options& m_options;
    QList<TextAttachment>* m_referenced;
    RtfBytes m_out;
    std::vector<RunFormat> m_runs;
    mutable size_t m_lastRun = 0;      // the run runAt() found last
    QList<FontKey> m_fonts;            // the font table, in order
    QHash<FontKey, int> m_fontNumbers; // its numbers
    // The font whose number was looked up last: runs mostly share their font's family.
    FontKey m_lastFont;
    int m_lastFontNumber = -1;
    QList<QColor> m_colors;          // the colour table, in order
    QHash<QRgb, int> m_colorNumbers; // its numbers, for documents of many colours
    // For each paragraph that is a list item: its list override and marker length.
    struct ListParagraph {
        int listOverride = 0;
        int level = 1;
        qsizetype markerLength = 0;
    };
    std::vector<std::optional<ListParagraph>> m_listParagraphs;
    std::vector<TextRange> m_paragraphs;
    int m_orderedLists = 0;
    // Each link target, made once: formatting a URL costs more than writing its run.
    std::vector<LinkTarget> m_links;
    QHash<QUrl, int> m_urlLinks;
    QHash<QString, int> m_textLinks;
    int m_openLink = -1;
    int m_nextReference = 0;
    // The character properties in force, by the attributes they were written from; the
    // terminator's own are kept here when they were written for it.
    const TextAttributes* m_written = nullptr;
    TextAttributes m_writtenTerminator;
};

QByteArray Writer::write() {
    for (qsizetype position = 0; position < m_text.length();) {
        m_paragraphs.push_back(paragraphAt(position));
        position = m_paragraphs.back().end();
    }
    collectRuns();
    collectLists();
    writeHeader();
    for (size_t index = 0; index < m_paragraphs.size(); ++index) {
        writeParagraph(m_paragraphs[index], int(index));
    }
    m_out += "}\n";
    return m_out.take();
}

// The paragraph that starts at `position`, as AttributedText::paragraphRange gives it: up to
// and with the next "\n", "\r", "\r\n" or U+2029.
TextRange Writer::paragraphAt(qsizetype position) const {
    const QString& string = m_text.string();
    const char16_t* chars = reinterpret_cast<const char16_t*>(string.constData());
    const qsizetype length = string.size();
    qsizetype stop = position;
#if defined(__SSE2__)
    // Eight units at a time up to the eight that hold the end.
    while (length - stop >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + stop));
        const __m128i ends =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\n')),
                                      _mm_cmpeq_epi16(units, _mm_set1_epi16('\r'))),
                         _mm_cmpeq_epi16(units, _mm_set1_epi16(short(QChar::ParagraphSeparator))));
        if (_mm_movemask_epi8(ends) != 0) {
            break;
        }
        stop += 8;
    }
#endif
    while (stop < length && chars[stop] != u'\n' && chars[stop] != u'\r' &&
           chars[stop] != QChar::ParagraphSeparator) {
        ++stop;
    }
    if (stop < length) {
        stop += chars[stop] == u'\r' && stop + 1 < length && chars[stop + 1] == u'\n' ? 2 : 1;
    }
    return {position, stop - position};
}

// The run that holds `position`, a position inside the text. Paragraphs are written in order,
// so the run is mostly the one asked for last or one after it.
const RunFormat& Writer::runAt(qsizetype position) const {
    size_t at = m_lastRun < m_runs.size() && m_runs[m_lastRun].start <= position ? m_lastRun : 0;
    for (int step = 0; step < 8 && at + 1 < m_runs.size() && m_runs[at + 1].start <= position;
         ++step) {
        ++at;
    }
    if (at + 1 < m_runs.size() && m_runs[at + 1].start <= position) {
        at = size_t(std::upper_bound(
                        m_runs.begin() + qsizetype(at), m_runs.end(), position,
                        [](qsizetype value, const RunFormat& run) { return value < run.start; }) -
                    m_runs.begin()) -
             1;
    }
    m_lastRun = at;
    return m_runs[at];
}

// List items in the editor's form (a marker, and the list level and type on the paragraph)
// go out as the word processors' lists, with the marker as the label readers without lists
// show. Bullets share one list; each run of items holding numbers gets a list of its own, so
// other applications number it from its start.
void Writer::collectLists() {
    constexpr int MaxOrderedLists = 1000;
    const QString& string = m_text.string();
    bool previousWasItem = false;
    for (const TextRange& paragraph : m_paragraphs) {
        const TextAttributes& attributes = *runAt(paragraph.location).attributes;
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
        m_out += "{\\list\\listtemplateid";
        m_out.number(id);
        m_out += "\\listhybrid";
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
            m_out += "{\\listlevel\\levelnfc";
            m_out.number(format);
            m_out += "\\levelnfcn";
            m_out.number(format);
            m_out += "\\leveljc0\\leveljcn0\\levelfollow1\\levelstartat1{\\leveltext";
            if (ordered) {
                m_out += "\\'02\\'0";
                m_out.number(index);
                m_out += ".;}{\\levelnumbers\\'01;}";
            } else {
                m_out += "\\'01\\u";
                m_out.number(int(TextList::bulletMarker(level).front().unicode()));
                m_out += " ?;}{\\levelnumbers;}";
            }
            m_out += "\\fi0\\li0}";
        }
        m_out += "\\listid";
        m_out.number(id);
        m_out += "}\n";
    };
    m_out += "{\\*\\listtable\n";
    list(1, false);
    for (int i = 0; i < m_orderedLists; ++i) {
        list(2 + i, true);
    }
    m_out += "}\n{\\*\\listoverridetable";
    for (int id = 1; id <= 1 + m_orderedLists; ++id) {
        m_out += "{\\listoverride\\listid";
        m_out.number(id);
        m_out += "\\listoverridecount0\\ls";
        m_out.number(id);
        m_out += '}';
    }
    m_out += "}\n";
}

void Writer::collectRuns() {
    fontIndex(nullptr);
    m_runs.reserve(size_t(m_text.runCount()));
    m_text.enumerateRuns(
        m_text.fullRange(), [&](TextRange range, const TextAttributes& attributes) {
            RunFormat run{range.location, range.end(), &attributes, characterFormat(attributes)};
            run.font = fontIndex(run.format.font);
            if (run.format.foreground) {
                run.foreground = colorIndex(*run.format.foreground);
            }
            if (run.format.background) {
                run.background = colorIndex(*run.format.background);
            }
            run.link = linkIndex(run.format.link);
            m_runs.push_back(run);
            return true;
        });
}

// The number of the font in the font table, which gets the font when it lacks it.
int Writer::fontIndex(const TextFont* font) {
    static const QString systemFamily;
    const QString& family = font ? font->family : systemFamily;
    const bool monospace = font && font->monospace;
    if (m_lastFontNumber >= 0 && m_lastFont.monospace == monospace &&
        m_lastFont.family.size() == family.size() &&
        (m_lastFont.family.constData() == family.constData() || m_lastFont.family == family)) {
        return m_lastFontNumber;
    }
    FontKey key{family, monospace};
    auto it = m_fontNumbers.constFind(key);
    if (it == m_fontNumbers.cend()) {
        m_fonts.append(key);
        it = m_fontNumbers.insert(key, int(m_fonts.size()) - 1);
    }
    m_lastFontNumber = *it;
    m_lastFont = std::move(key);
    return m_lastFontNumber;
}

// The colour's index in the colour table, which gets the colour when it lacks it; 0, the
// automatic colour, is never listed.
int Writer::colorIndex(const QColor& color) {
    const QRgb rgb = color.rgb();
    auto it = m_colorNumbers.constFind(rgb);
    if (it == m_colorNumbers.cend()) {
        m_colors.append(color.toRgb());
        it = m_colorNumbers.insert(rgb, int(m_colors.size()));
    }
    return *it;
}

// The link's index in m_links, which gets it when it lacks it; -1 for no link.
int Writer::linkIndex(const QVariant* link) {
    const QUrl* url = link ? typed<QUrl>(*link) : nullptr;
    if (url) {
        if (const auto known = m_urlLinks.constFind(*url); known != m_urlLinks.cend()) {
            return *known;
        }
    }
    const QString text = linkString(link);
    if (text.isEmpty()) {
        return -1;
    }
    auto known = m_textLinks.constFind(text);
    if (known == m_textLinks.cend()) {
        LinkTarget target{text, "{\\field{\\*\\fldinst{HYPERLINK \""};
        QString quoted = text;
        quoted.replace(u'"', QStringLiteral("%22"));
        escapedAscii(quoted, target.opening);
        target.opening += "\"}}{\\fldrslt ";
        m_links.push_back(std::move(target));
        known = m_textLinks.insert(text, int(m_links.size()) - 1);
    }
    if (url) {
        m_urlLinks.insert(*url, *known);
    }
    return *known;
}

void Writer::escapedAscii(const QString& text, QByteArray& out) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(qint16(u));
            out += '?';
        }
    }
}

void Writer::escapedAscii(const QString& text) {
    QByteArray escaped;
    escapedAscii(text, escaped);
    m_out.append(escaped.constData(), escaped.size());
}

void Writer::writeHeader() {
    // Font 0 is the system's (collectRuns() numbers it first).
    const qsizetype firstFont = m_options.nameDefaultFont ? 0 : 1;
    m_out += m_options.nameDefaultFont ? "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl"
                                       : "{\\rtf1\\ansi\\ansicpg1252\\uc1\n{\\fonttbl";
    for (qsizetype i = firstFont; i < m_fonts.size(); ++i) {
        m_out += "{\\f";
        m_out.number(i);
        const FontKey& font = m_fonts[i];
        QString family = font.family;
        if (family.isEmpty()) {
            family = font.monospace ? rtf::SystemMonospaceFontName : rtf::SystemFontName;
        }
        m_out +=
            font.monospace ? "\\fmodern\\fprq1" : (font.family.isEmpty() ? "\\fswiss" : "\\fnil");
        m_out += "\\fcharset0 ";
        escapedAscii(family);
        m_out += ";}";
    }
    m_out += "}\n";
    if (!m_colors.isEmpty()) {
        m_out += "{\\colortbl;";
        for (const QColor& color : std::as_const(m_colors)) {
            word("red", color.red());
            word("green", color.green());
            word("blue", color.blue());
            m_out += ';';
        }
        m_out += "}\n";
    }
    writeListTables();
}

void Writer::writeParagraphProperties(const ParagraphStyle* style) {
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
    const auto nonZero = [&](std::string_view name, double points) {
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

void Writer::writeCharacterProperties(const TextAttributes& attributes,
                                      const CharacterFormat& format, int font, int foreground,
                                      int background) {
    m_written = &attributes;
    // The most a run's properties take: "\\plain\\fN\\fsN\\b\\i\\uldb\\striked1\\super" and
    // three colours, each number at most 20 digits.
    m_out.reserve(160);
    char* out = m_out.cursor();
    const auto put = [&](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    put("\\plain");
    if (font != 0 || m_options.nameDefaultFont) {
        put("\\f");
        out = RtfBytes::writeNumber(out, font);
    }
    if (const TextFont* textFont = format.font) {
        if (textFont->pointSize > 0) {
            put("\\fs");
            out = RtfBytes::writeNumber(out, int(std::lround(textFont->pointSize * 2)));
        }
        if (textFont->isBold()) {
            put("\\b");
        }
        if (textFont->italic) {
            put("\\i");
        }
    }
    switch (format.underline) {
    case 0:
        break;
    case 2:
        put("\\ulth");
        break;
    case 9:
        put("\\uldb");
        break;
    default:
        put("\\ul");
        break;
    }
    switch (format.strikethrough) {
    case 0:
        break;
    case 9:
        put("\\striked1");
        break;
    default:
        put("\\strike");
        break;
    }
    if (format.superscript > 0) {
        put("\\super");
    } else if (format.superscript < 0) {
        put("\\sub");
    }
    if (format.foreground) {
        put("\\cf");
        out = RtfBytes::writeNumber(out, foreground);
    }
    if (format.background) {
        // Text tools read \\cb; word processors read only the shading colour.
        put("\\cb");
        out = RtfBytes::writeNumber(out, background);
        put("\\chcbpat");
        out = RtfBytes::writeNumber(out, background);
    }
    *out++ = ' ';
    m_out.advance(out);
}

// The properties of attributes of no run of the text (a marker's, a terminator's).
void Writer::writeCharacterProperties(const TextAttributes& attributes) {
    const CharacterFormat format = characterFormat(attributes);
    writeCharacterProperties(attributes, format, fontIndex(format.font),
                             format.foreground ? colorIndex(*format.foreground) : 0,
                             format.background ? colorIndex(*format.background) : 0);
}

void Writer::writeRunText(QStringView text) {
    // The longest a unit can take is "\u-32768?"; the text goes in slices so the room asked for
    // stays small.
    constexpr qsizetype Slice = 4096;
    constexpr qsizetype MaxBytesPerUnit = 9;
    static const char hex[] = "0123456789abcdef";
    const char16_t* chars = text.utf16();
    for (qsizetype from = 0; from < text.size(); from += Slice) {
        const qsizetype to = std::min(text.size(), from + Slice);
        m_out.reserve((to - from) * MaxBytesPerUnit);
        char* out = m_out.cursor();
        for (qsizetype i = from; i < to; ++i) {
#if defined(__SSE2__)
            // Eight units at a time while they are plain ASCII, which is most text.
            while (to - i >= 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
                // Signed compares: units from 0x8000 up count as below 0x20, which is outside too.
                const __m128i outside = _mm_or_si128(
                    _mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)),
                                 _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7E))),
                    _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\\')),
                                 _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('{')),
                                              _mm_cmpeq_epi16(units, _mm_set1_epi16('}')))));
                if (_mm_movemask_epi8(outside) != 0) {
                    break;
                }
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
                out += 8;
                i += 8;
            }
            if (i >= to) {
                break;
            }
#endif
            const char16_t u = chars[i];
            if (u < 0x80 && kPlainAscii[u]) {
                *out++ = char(u);
            } else if (u == '\\' || u == '{' || u == '}') {
                *out++ = '\\';
                *out++ = char(u);
            } else if (u == '\t') {
                std::memcpy(out, "\\tab ", 5);
                out += 5;
            } else if (u == QChar::LineSeparator) {
                std::memcpy(out, "\\line ", 6);
                out += 6;
            } else if (u == rtf::SymbolBulletPrivateUse) {
                // Word's Symbol bullet, whose font is not written: the bullet it stands for.
                std::memcpy(out, "\\'95", 4);
                out += 4;
            } else if (u >= 0xA0 && u <= 0xFF) {
                // Windows-1252 agrees with Latin-1 here.
                *out++ = '\\';
                *out++ = '\'';
                *out++ = hex[u >> 4];
                *out++ = hex[u & 0xF];
            } else {
                // Every other UTF-16 unit, surrogate halves included, as \uN with a "?" fallback.
                *out++ = '\\';
                *out++ = 'u';
                out = RtfBytes::writeNumber(out, qint16(u));
                *out++ = '?';
            }
        }
        m_out.advance(out);
    }
}

void Writer::openLink(int link) {
    const QByteArray& opening = m_links[size_t(link)].opening;
    m_out.append(opening.constData(), opening.size());
    m_openLink = link;
}

void Writer::closeLink() {
    if (m_openLink >= 0) {
        m_out += "}}";
        m_openLink = -1;
        m_written = nullptr; // closing the groups brought back the properties from before them
    }
}

void Writer::writeAttachment(const TextAttachment& attachment) {
    if (m_options.attachments == RtfAttachmentMode::References) {
        m_out += "{\\*\\pwattachment";
        m_out.number(m_nextReference++);
        m_out += '}';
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
    m_out += '}';
}

void Writer::writeRun(QStringView chars, const RunFormat& run) {
    const bool raised = isRaised(run.format);
    if (raised) {
        m_out += '{';
    }
    writeCharacterProperties(*run.attributes, run.format, run.font, run.foreground, run.background);
    if (const TextAttachment* attachment = run.format.attachment) {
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
        m_written = nullptr; // the group's end brought back the properties from before it
    }
}

void Writer::writeParagraph(TextRange paragraph, int paragraphIndex) {
    const RunFormat& first = runAt(paragraph.location);
    writeParagraphProperties(first.format.paragraphStyle);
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
        TextAttributes marker = *first.attributes;
        marker.remove(TextKey::Link);
        marker.remove(TextKey::Attachment);
        writeCharacterProperties(marker);
        writeRunText(QStringView(string).mid(paragraph.location, item->markerLength));
        m_out += '}';
        m_written = nullptr; // the group's end brought back the properties from before it
        contentStart += item->markerLength;
    }
    if (contentStart < contentEnd) {
        for (const RunFormat* run = &runAt(contentStart);
             run != m_runs.data() + m_runs.size() && run->start < contentEnd; ++run) {
            if (run->link != m_openLink) { // links of one text share their index
                closeLink();
                if (run->link >= 0) {
                    openLink(run->link);
                }
            }
            const qsizetype start = std::max(run->start, contentStart);
            writeRun(QStringView(string).mid(start, std::min(run->end, contentEnd) - start), *run);
        }
    }
    closeLink();
    if (contentEnd < paragraph.end()) {
        // The terminator keeps its own character attributes.
        const RunFormat& terminatorRun = runAt(contentEnd);
        const TextAttributes& terminator = *terminatorRun.attributes;
        if (isRaised(terminatorRun.format)) {
            TextAttributes written = terminator;
            written.remove(TextKey::ParagraphStyle);
            written.remove(TextKey::Link);
            m_out += '{';
            writeCharacterProperties(written);
            m_out += "\\par}\n";
            m_written = nullptr;
            return;
        }
        const auto terminatorSkips = [](const QString& key) {
            const Key known = keyOf(key);
            return known == Key::ParagraphStyle || known == Key::Link;
        };
        const auto writtenSkips = [](const QString& key) {
            const Key known = keyOf(key);
            return known == Key::ParagraphStyle || known == Key::Attachment || known == Key::Link;
        };
        // Written from the terminator's own attributes, they differ only by an attachment.
        const bool same =
            m_written == &terminator
                ? !terminatorRun.format.hasAttachmentKey
                : m_written && equalWithout(terminator, terminatorSkips, *m_written, writtenSkips);
        if (!same) {
            m_writtenTerminator = terminator;
            m_writtenTerminator.remove(TextKey::ParagraphStyle);
            m_writtenTerminator.remove(TextKey::Link);
            writeCharacterProperties(m_writtenTerminator);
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
