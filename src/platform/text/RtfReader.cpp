// The RTF reader's parser: groups and the state they carry, destinations, and the text they
// emit. RtfScanner finds the tokens, RtfControlWords says what a control word means.
#include "platform/text/Rtf.h"

#include "platform/text/RtfCodePages.h"
#include "platform/text/RtfControlWords.h"
#include "platform/text/RtfScanner.h"
#include "platform/text/TextLists.h"

#include <QHash>
#include <QSet>

#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace penwick {

namespace {

using rtf::ControlWord;
using rtf::kByteKind;
using rtf::kHexValue;
using rtf::RtfControlWords;
using rtf::RtfScanner;
using rtf::Word;
using rtf::WordEntry;

enum class Destination {
    Text,
    FontTable,
    ColorTable,
    FieldInstruction,
    Picture,
    Skip,
    ListTable,
    ListOverrideTable,
    ParagraphNumbering, // Word 6's \pn: how the paragraph is numbered
    ListLabel,          // \listtext, \pntext: the label as the producer drew it
    Shape,              // a drawing: only the text of a text box inside it is read
};

// Text that does not flow with the body: it is read into an output of its own and placed
// when its group ends.
enum class SideText { None, Note, TextBox };

struct CharState {
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    int underline = 0;
    int strikethrough = 0;
    int superscript = 0;
    int foreground = 0;
    int background = 0;
    bool bold = false;
    bool italic = false;
    bool hidden = false;
    bool caps = false;

    // Compared for every piece of text: as one block of bytes, which it is.
    friend bool operator==(const CharState& a, const CharState& b) {
        return std::memcmp(&a, &b, sizeof(CharState)) == 0;
    }
};
static_assert(std::has_unique_object_representations_v<CharState>,
              "CharState compares as bytes: it must have no padding");

// A \listlevel's \levelnfc values that matter here.
constexpr int BulletFormat = 23;
constexpr int NoLabelFormat = 255;
constexpr int UnknownFormat = -1;

// Word 6's numbering of a paragraph (\pn).
struct Numbering {
    int level = 1;
    bool bullet = false;
    bool continuation = false; // a paragraph inside an item, without a label of its own
    int format = UnknownFormat;
};

struct ParagraphState {
    ParagraphStyle style;
    int lineSpacingTwips = 0;
    bool lineSpacingMultiple = false;
    TabStop::Alignment pendingTab = TabStop::Left;
    int listOverride = 0; // \ls: the list override, 0 for none
    int listLevel = 0;    // \ilvl, 0 outermost
    std::optional<Numbering> numbering;
};

struct Group {
    Destination destination = Destination::Text;
    CharState chars;
    ParagraphState paragraph;
    int unicodeSkip = 1;
    int field = -1;   // index into fields of the innermost field around this group
    int picture = -1; // index into pictures when this group is (inside) a picture
    QString link;
    size_t linkHash = 0;       // linkHashOf(link), made once for the link
    bool starred = false;      // a \* introduced this group's destination
    bool pictureOwner = false; // this group's \pict made `picture`
    bool fieldOwner = false;   // this group's \field made `field`
    bool dropNextAttachmentMark = false;
    SideText side = SideText::None; // this group's destination opened an output of its own
    bool inNote = false;
    // Names `paragraph`'s value: it changes with every change to it (copies share it).
    quint64 paragraphStamp = 0;
};

// The text of a font name or field instruction: bytes wait until a \u character or the end
// needs them, so a multi-byte code page decodes whole characters.
struct DestinationText {
    QString text;
    QByteArray bytes;

    qsizetype size() const { return text.size() + bytes.size(); }
    // Whether bytes wait to be decoded.
    bool waits() const { return !bytes.isEmpty(); }
    void flush(int codePage) {
        if (!bytes.isEmpty()) {
            rtf::decodeAppend(bytes, codePage, text);
            bytes.resize(0); // keeps its room
        }
    }
    // Empty, keeping the room of both. (Resizing one that never had room would make it some.)
    void clear() {
        if (!text.isEmpty()) {
            text.resize(0);
        }
        if (!bytes.isEmpty()) {
            bytes.resize(0);
        }
    }
    QString take(int codePage) {
        flush(codePage);
        return std::exchange(text, QString());
    }
};

// Text read but not yet emitted. It grows a character or a run at a time and is emptied with
// every piece emitted, so it is a plain buffer that keeps its room while the document is read.
class TextBuffer {
public:
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    operator QStringView() const { return QStringView(m_chars.data(), m_size); }

    void append(QChar c) { *grow(1) = c.unicode(); }
    void append(QStringView text) {
        std::copy(text.utf16(), text.utf16() + text.size(), grow(text.size()));
    }
    void append(QLatin1StringView text) { appendLatin1(text.data(), text.size(), nullptr); }
    // Bytes up to `readable` may be read: sixteen at a time, past the end of the text.
    void appendLatin1(const char* in, qsizetype count, const char* readable) {
        char16_t* out = grow(count, 16);
#if defined(__SSE2__)
        while (count > 0 && readable - in >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            const qsizetype step = std::min<qsizetype>(count, 16);
            in += step;
            out += step;
            count -= step;
        }
#endif
        for (qsizetype i = 0; i < count; ++i) {
            out[i] = uchar(in[i]);
        }
    }
    // Bytes of Windows-1252.
    void appendWindows1252(QByteArrayView bytes) {
        char16_t* out = grow(bytes.size());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            out[i] = rtf::kWindows1252[uchar(bytes[i])];
        }
    }
    void truncate(qsizetype size) {
        m_size = std::min(m_size, std::max<qsizetype>(size, 0));
    }
    void clear() {
        m_size = 0;
    }
    // Drops the first `count` characters.
    void removeFirst(qsizetype count) {
        std::copy(m_chars.begin() + count, m_chars.begin() + m_size, m_chars.begin());
        m_size -= count;
    }

private:
    // Room for `count` more characters, counted in, and `spare` beyond them that may be
    // written but are not counted; returns where they go.
    Q_ALWAYS_INLINE char16_t* grow(qsizetype count, qsizetype spare = 0) {
        if (qsizetype(m_chars.size()) - m_size < count + spare) [[unlikely]] {
            enlarge(count + spare);
        }
        m_size += count;
        return m_chars.data() + m_size - count;
    }
    Q_DECL_COLD_FUNCTION void enlarge(qsizetype count) {
        m_chars.resize(std::max(m_chars.size() * 2, size_t(m_size + count) + 64));
    }

    std::vector<char16_t> m_chars;
    qsizetype m_size = 0;
};

constexpr int SymbolCharset = 2;

struct FontEntry {
    QString name;
    int charset = 0;
    int codePage = 0; // \cpg; 0 when the charset decides
    bool monospace = false;
};

struct ListLevelFormat {
    int format = 0; // \levelnfc
    int startAt = 1;
};

// A list of the list table: its levels' formats, by \ilvl.
struct ListDefinition {
    int id = 0;
    std::vector<ListLevelFormat> levels;
};

// The label of the paragraph being read, from its \listtext or \pntext.
struct ListLabel {
    QString text;
    CharState chars;
    bool seen = false;
};

struct ListItem {
    int level = 1;
    bool bullet = true;
};

// Where text goes: the body, or a note or text box being read.
struct Output {
    AttributedText text;
    qsizetype paragraphStart = 0;
    ParagraphState lastParagraph; // of the text emitted last, for a final paragraph
    quint64 lastParagraphStamp = 0;
    char16_t highSurrogate = 0; // the first half of a \u pair, waiting for the second
    ListLabel label;
    std::optional<ListItem> item;    // the open paragraph is this list item
    QList<AttributedText> textBoxes; // anchored in the open paragraph, placed after it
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

// A character state and the link around it: what a text's attributes follow from.
struct AttributeKey {
    CharState chars;
    QString link;
    size_t linkHash = 0; // linkHashOf(link)

    friend bool operator==(const AttributeKey&, const AttributeKey&) = default;
};

bool sameString(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData() || a == b);
}

// `linkHash` is qHash(link) of the state's link, 0 for none.
size_t attributeHash(const CharState& c, size_t linkHash, size_t seed = 0) {
    // Four independent products of two fields each.
    const auto pair = [](int a, int b) { return quint64(quint32(a)) << 32 | quint32(b); };
    const int flags = (c.bold ? 1 : 0) | (c.italic ? 2 : 0) | (c.hidden ? 4 : 0) |
                      (c.caps ? 8 : 0) | c.strikethrough << 4;
    quint64 h = seed ^ pair(c.font, c.halfPoints) * 0x9E3779B97F4A7C15ull ^
                pair(c.underline, c.superscript) * 0xC2B2AE3D27D4EB4Full ^
                pair(c.foreground, c.background) * 0x165667B19E3779F9ull ^
                quint64(quint32(flags)) * 0x27D4EB2F165667C5ull;
    h ^= h >> 29;
    return size_t(h ^ linkHash);
}

size_t linkHashOf(const QString& link) {
    return link.isEmpty() ? 0 : qHash(link);
}

size_t qHash(const AttributeKey& key, size_t seed = 0) {
    return attributeHash(key.chars, key.linkHash, seed);
}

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
    const char* control(const char* p, const char* end);
    qsizetype binaryData(const char* p, const char* end, qint64 declared);
    void controlWord(const WordEntry* entry, bool hasParameter, int parameter);
    Q_ALWAYS_INLINE bool characterWord(const WordEntry& entry, bool hasParameter, int parameter);
    void fontTableWord(Word word, int parameter);
    void pictureWord(Word word, int parameter);
    void listTableWord(Word word, int parameter);
    void numberingWord(const WordEntry& entry, int parameter);
    void appendReferencedAttachment(int index);
    static QString hyperlinkTarget(QStringView instruction);
    const std::pair<QString, size_t>& linkTarget(const QString& instruction);
    void unicodeCharacter(int parameter);
    Q_ALWAYS_INLINE bool pendUnicodeCharacter(int parameter);
    void finishFontName();
    int fontNameCodePage() const;
    void controlSymbol(char symbol);
    void textByte(char byte);
    Q_ALWAYS_INLINE bool pendTextByte(char byte);
    void textRun(const char* p, const char* end, int kinds);
    void pictureHex(Picture& picture, const char* p, const char* end);
    void emitText(QStringView text);
    void emitPiece(QStringView text);
    void emitCharacter(QChar c);
    Q_ALWAYS_INLINE bool textWaits();
    Q_ALWAYS_INLINE bool decodesAtOnce();
    void startTextFromBytes();
    void undecodeTextFromBytes();
    bool defersCharacter(QChar c);
    void append(QStringView text, const TextAttributes& attributes);
    void decodeBytes();
    void flushText();
    void flushBytes();
    ParagraphState& changeParagraph(Group& group);
    void endParagraph(bool appendTerminator);
    void startListItem();
    const ListLevelFormat* listLevelFormat(int listOverride, int level) const;
    void openSideText(SideText kind);
    void closeSideText(SideText kind);
    void finishPicture(const Picture& picture);
    const TextAttributes& currentAttributes();
    const TextAttributes& attributesFor(const CharState& chars, const QString& link,
                                        size_t linkHash);
    void forgetAttributes();
    Q_ALWAYS_INLINE const FontEntry* fontOf(const CharState& chars) const;
    void lookUpFont(int number) const;
    const FontEntry* currentFont() const { return fontOf(m_groups.back().chars); }
    int codePage() const;
    bool readsAsWindows1252() const;
    bool consumeSkip();
    bool paragraphStarted() const { return m_output.text.length() > m_output.paragraphStart; }
    void setDestination(Destination destination) { top().destination = destination; }

    const QByteArray& m_input;
    const RtfReader::Options& m_options;
    QString m_error;
    std::vector<Group> m_groups;
    Output m_output;
    std::vector<Output> m_suspended; // the outputs around the note or text box being read
    QList<AttributedText> m_notes;
    int m_footnotes = 0;
    std::string m_pendingBytes; // text bytes not yet decoded
    int m_pendingKinds = 0;     // the ByteKind bits of the bytes in m_pendingBytes
    int m_skipRemaining = 0;
    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    std::map<int, FontEntry> m_fonts;
    int m_currentFontEntry = -1;
    DestinationText m_fontName;
    QList<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
    // The instructions of the fields open, innermost last. Fields nest like groups, and a
    // document has many after one another: a closed field's buffers wait for the next.
    class FieldInstructions {
    public:
        DestinationText& operator[](int index) { return m_items[size_t(index)]; }
        int push() {
            if (m_count == m_items.size()) {
                m_items.emplace_back();
            } else {
                m_items[m_count].clear();
            }
            return int(m_count++);
        }
        void dropLast(int index) {
            if (size_t(index) + 1 == m_count) {
                --m_count;
            }
        }

    private:
        std::vector<DestinationText> m_items;
        size_t m_count = 0;
    };
    FieldInstructions m_fieldInstructions;
    std::vector<Picture> m_pictures;
    std::vector<ListDefinition> m_lists;
    std::map<int, int> m_listOverrides; // \ls → \listid
    int m_readingOverride = -1;         // \listid of the \listoverride being read
    // The last number given at each level, by list override (-1: labels without a list).
    std::map<int, std::array<qint64, 9>> m_listNumbers;
    bool m_nextIsStarred = false;
    bool m_done = false;
    // Attributes of the character states seen so far: documents use few distinct states, and
    // sharing one map per state keeps run comparison in AttributedText a pointer check. Each
    // is made once and kept where it stays put (until forgetAttributes), so the states met
    // lately, asked for with every piece of text, are found by a short hash and a pointer.
    QHash<AttributeKey, qsizetype> m_attributeIndex; // into m_attributeStore
    std::deque<TextAttributes> m_attributeStore;
    struct RecentAttributes {
        size_t hash = 0;
        AttributeKey key;
        const TextAttributes* attributes = nullptr;
    };
    // Each link target makes states of its own: room for a few hundred keeps a document that
    // links to dozens of places out of the index.
    std::array<RecentAttributes, 256> m_recentAttributes;
    RecentAttributes* m_lastAttributes = nullptr;
    RecentAttributes* m_previousAttributes = nullptr; // the one before m_lastAttributes
    // The font entry of the font number looked up last; entries are never removed, so it
    // stays valid while no entry is added.
    mutable int m_fontLookupNumber = -1;
    mutable size_t m_fontLookupCount = 0;
    mutable const FontEntry* m_fontLookup = nullptr;
    // What readsAsWindows1252() found last (-1: nothing yet), and what it found it for.
    mutable int m_windows1252 = -1;
    mutable int m_windows1252FontPage = 0;
    mutable int m_windows1252Charset = 0;
    mutable int m_windows1252Document = 0;
    // Text of the body read but not yet emitted, as one piece: the characters that come one
    // by one (\u, \tab, …) and the bytes decoded before them. Only text that emits alike
    // whether in pieces or whole waits here (no paragraph ends, no capitals, not hidden), and
    // every change of what emitting it depends on emits it first.
    TextBuffer m_pendingText;
    // Where the text decoded at once from bytes starts in m_pendingText (-1: none). It is text
    // that would wait in m_pendingBytes, and waits as they would, only decoded already.
    qsizetype m_textFromBytes = -1;
    quint64 m_paragraphStamps = 0;
    // The targets of the field instructions met so far: a document links to few places,
    // each often, and one string for each keeps comparing link states a pointer check.
    QHash<QString, std::pair<QString, size_t>> m_linkTargets;
};

// `text` with every half of a surrogate pair that lacks its partner made U+FFFD.
QString validUtf16(QString text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const unitsEnd = units + text.size();
    while (units < unitsEnd && (*units & 0xF800) != 0xD800) {
        ++units;
    }
    if (units == unitsEnd) {
        return text; // no surrogates at all, the common case
    }
    const QChar* chars = text.constData(); // no copy unless a half needs replacing
    for (qsizetype i = units - reinterpret_cast<const char16_t*>(chars); i < text.size(); ++i) {
        if (chars[i].isHighSurrogate() && i + 1 < text.size() && chars[i + 1].isLowSurrogate()) {
            ++i;
        } else if (chars[i].isSurrogate()) {
            text[i] = QChar(QChar::ReplacementCharacter);
            chars = text.constData();
        }
    }
    return text;
}

// Gives `text` a paragraph end when its last paragraph has none, so that what is appended
// after it starts a paragraph of its own.
void endWithParagraphEnd(AttributedText& text) {
    if (text.isEmpty() || AttributedText::isParagraphSeparator(text.string().back())) {
        return;
    }
    TextAttributes attributes = text.attributesAt(text.length() - 1);
    attributes.remove(TextKey::Attachment);
    attributes.remove(TextKey::Link);
    text.append(QStringLiteral("\n"), attributes);
}

// A prefix that was cut must not end inside a pair.
QString withoutSplitPair(QString text) {
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        text.chop(1);
    }
    return text;
}

// The body's room is given from the size of the document, before reading it. Where the
// document was mostly something else (pictures, tables of fonts and styles), most of it is
// left unused, and the text would keep it as long as it lives: such a text is copied into
// room of its own size.
AttributedText withoutUnusedRoom(AttributedText text) {
    if (text.string().capacity() <= 2 * text.length() + 4096) {
        return text;
    }
    AttributedText compact;
    const QStringView characters = text.string();
    text.enumerateRuns(text.fullRange(), [&](TextRange run, const TextAttributes& attributes) {
        compact.append(characters.mid(run.location, run.length), attributes);
        return true;
    });
    return compact;
}

template <typename T> void dropLast(std::vector<T>& items, int index) {
    if (index == int(items.size()) - 1) {
        items.pop_back();
    }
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
    // The body's text gets its room at once: grown piece by piece it is moved again and
    // again, through memory freshly mapped each time. Half the document's bytes is about what
    // formatted text takes; the cap bounds what a document of pictures leaves unused.
    {
        QString room;
        room.reserve(std::min<qsizetype>(m_input.size() / 2, 1 << 20));
        m_output.text = AttributedText(room); // the text's one reference once `room` goes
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
            p = control(p + 1, end);
        } else if (c == '\r' || c == '\n') {
            ++p;
        } else {
            const char* const start = p;
            int kinds = 0;
            p = RtfScanner::text(p, end, kinds);
            textRun(start, p, kinds);
        }
    }
    // A document cut short inside a note or text box still keeps its words.
    for (size_t i = m_groups.size(); i-- > 0;) {
        if (m_groups[i].side != SideText::None) {
            flushText(); // in the state of the groups it was read in
            m_groups.resize(i + 1);
            const SideText kind = m_groups.back().side;
            closeSideText(kind);
            m_groups.pop_back();
        }
    }
    flushBytes();
    if (m_output.highSurrogate && !m_output.text.isEmpty()) {
        TextAttributes attributes = m_output.text.attributesAt(m_output.text.length() - 1);
        attributes.remove(TextKey::Attachment);
        m_output.text.append(QString(QChar(QChar::ReplacementCharacter)), attributes);
    } else if (m_output.highSurrogate) {
        m_output.text.append(QString(QChar(QChar::ReplacementCharacter)));
    }
    endParagraph(false);
    AttributedText text = std::move(m_output.text);
    for (const AttributedText& side : m_output.textBoxes + m_notes) {
        endWithParagraphEnd(text);
        text.append(side);
    }
    return withoutUnusedRoom(std::move(text));
}

// Reads what follows a backslash; returns where reading goes on.
const char* Parser::control(const char* p, const char* end) {
    if (p >= end) {
        return p;
    }
    if (*p == '\'') {
        ++p;
        if (end - p >= 2 && RtfScanner::hexValue(p[0]) >= 0 && RtfScanner::hexValue(p[1]) >= 0) {
            const char byte = char(RtfScanner::hexValue(p[0]) * 16 + RtfScanner::hexValue(p[1]));
            p += 2;
            if (!consumeSkip() && !pendTextByte(byte)) {
                textByte(byte);
            }
        }
        return p;
    }
    if (!RtfScanner::isLetter(*p)) {
        controlSymbol(*p);
        return p + 1;
    }
    ControlWord word;
    p = RtfScanner::controlWord(p, end, word);
    if (word.name == "bin" && word.hasParameter) {
        return p + binaryData(p, end, word.parameter);
    }
    if (word.name.size() == 1 && word.name[0] == 'u' && !m_nextIsStarred &&
        top().destination == Destination::Text) {
        if (!pendUnicodeCharacter(word.parameter)) { // the most common word of non-Latin text
            unicodeCharacter(word.parameter);
        }
    } else if (const WordEntry* entry = RtfControlWords::find(word.name, end);
               !entry || m_nextIsStarred || m_skipRemaining > 0 ||
               top().destination != Destination::Text ||
               !characterWord(*entry, word.hasParameter, word.parameter)) {
        // Character properties of body text, most words of a document, were set right here.
        controlWord(entry, word.hasParameter, word.parameter);
    }
    // A \u's fallback is mostly one character: skipped here, not read as a run of text.
    if (m_skipRemaining > 0 && p < end && !(kByteKind[uchar(*p)] & rtf::EndsText)) {
        --m_skipRemaining;
        ++p;
    }
    return p;
}

// Raw bytes after \binN are data, never syntax; returns how many there are.
qsizetype Parser::binaryData(const char* p, const char* end, qint64 declared) {
    const qsizetype count = std::clamp<qint64>(declared, 0, end - p);
    if (top().destination == Destination::Picture && top().picture >= 0) {
        Picture& picture = m_pictures[top().picture];
        if (picture.data.size() + count > m_options.limits.maxImageBytes) {
            picture.tooLarge = true;
            picture.data.clear();
        } else if (!picture.tooLarge) {
            picture.data.append(p, count);
        }
    }
    return count;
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
    if (m_groups.empty()) {
        m_groups.reserve(size_t(std::clamp(m_options.limits.maxGroupDepth, 1, 1024)));
        m_groups.emplace_back();
        return true;
    }
    m_groups.push_back(m_groups.back()); // copied before the vector grows, when it does
    Group& group = m_groups.back();
    group.starred = false;
    group.pictureOwner = false;
    group.fieldOwner = false;
    group.dropNextAttachmentMark = false;
    group.side = SideText::None;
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
    if (top().destination == Destination::FieldInstruction && top().field >= 0 &&
        m_fieldInstructions[top().field].waits()) {
        // Decoded in the font of the group the bytes came in.
        m_fieldInstructions[top().field].flush(codePage());
    }
    if (top().side != SideText::None) {
        closeSideText(top().side);
    }
    const Group& closed = m_groups.back();
    const bool closedFontTable = closed.destination == Destination::FontTable;
    const int closedPicture = closed.pictureOwner ? closed.picture : -1;
    const int closedField = closed.fieldOwner ? closed.field : -1;
    const bool dropNextAttachmentMark = closed.dropNextAttachmentMark;
    m_groups.pop_back();
    if (closedFontTable && m_fontName.size() > 0) {
        finishFontName(); // a font entry whose ";" is missing still names its font
    }
    // Fields and pictures nest like the groups that make them: each is dropped with its
    // group, so what they hold stays bounded by the depth, not the length, of the document.
    if (closedPicture >= 0) {
        finishPicture(m_pictures[closedPicture]);
        m_pictures[closedPicture].data = QByteArray(); // the attachment holds its own copy
        dropLast(m_pictures, closedPicture);
    }
    if (closedField >= 0) {
        m_fieldInstructions.dropLast(closedField);
    }
    if (m_groups.empty()) {
        m_done = true;
        return;
    }
    if (dropNextAttachmentMark) {
        top().dropNextAttachmentMark = true;
    }
}

const FontEntry* Parser::fontOf(const CharState& chars) const {
    const int number = chars.font >= 0 ? chars.font : m_defaultFont;
    if (number != m_fontLookupNumber || m_fonts.size() != m_fontLookupCount) [[unlikely]] {
        lookUpFont(number);
    }
    return m_fontLookup;
}

void Parser::lookUpFont(int number) const {
    const auto it = m_fonts.find(number);
    m_fontLookup = it != m_fonts.end() ? &it->second : nullptr;
    m_fontLookupNumber = number;
    m_fontLookupCount = m_fonts.size();
}

int Parser::codePage() const {
    const FontEntry* font = currentFont();
    if (font && font->codePage > 0) {
        return font->codePage;
    }
    return rtf::codePageForCharset(font ? font->charset : 0, m_documentCodePage);
}

// Whether codePage() reads as Windows-1252, asked for every \'hh of body text: the answer is
// kept for the page of the charset and document page it was found for.
bool Parser::readsAsWindows1252() const {
    const FontEntry* font = currentFont();
    const int fontPage = font ? font->codePage : 0;
    const int charset = font ? font->charset : 0;
    if (fontPage != m_windows1252FontPage || charset != m_windows1252Charset ||
        m_documentCodePage != m_windows1252Document || m_windows1252 < 0) {
        m_windows1252FontPage = fontPage;
        m_windows1252Charset = charset;
        m_windows1252Document = m_documentCodePage;
        m_windows1252 = rtf::isWindows1252(codePage()) ? 1 : 0;
    }
    return m_windows1252 == 1;
}

// A \'hh of body text mostly: a character of Windows-1252 that joins the pending text as
// textByte() would put it there. False for any other, which textByte() reads.
bool Parser::pendTextByte(char byte) {
    Group& group = top();
    const char16_t c = rtf::kWindows1252[uchar(byte)];
    if (group.destination != Destination::Text || group.dropNextAttachmentMark ||
        group.chars.hidden || (kByteKind[uchar(byte)] & rtf::Control) ||
        c == QChar::ReplacementCharacter || !decodesAtOnce() || !readsAsWindows1252()) {
        return false;
    }
    startTextFromBytes();
    m_pendingText.append(QChar(c));
    return true;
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
        [[fallthrough]];
    case Destination::ListLabel:
        if (!group.chars.hidden) {
            if (!(kByteKind[uchar(byte)] & rtf::Control) &&
                rtf::kWindows1252[uchar(byte)] != QChar::ReplacementCharacter && decodesAtOnce() &&
                readsAsWindows1252()) {
                startTextFromBytes();
                m_pendingText.append(QChar(rtf::kWindows1252[uchar(byte)]));
                return;
            }
            m_pendingBytes += byte;
            m_pendingKinds |= kByteKind[uchar(byte)];
        }
        break;
    case Destination::FontTable:
        if (byte == ';') {
            finishFontName();
        } else if (m_fontName.size() < 256) {
            m_fontName.bytes.append(byte);
        }
        break;
    case Destination::ColorTable:
        if (byte == ';') {
            forgetAttributes(); // a table after text changes what indices mean
            if (m_colors.size() < 4096) {
                m_colors.append(m_red < 0 && m_green < 0 && m_blue < 0
                                    ? QColor()
                                    : QColor(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255),
                                             std::clamp(m_blue, 0, 255)));
            }
            m_red = m_green = m_blue = -1;
        }
        break;
    case Destination::FieldInstruction:
        if (group.field >= 0 && m_fieldInstructions[group.field].size() < 8192) {
            m_fieldInstructions[group.field].bytes.append(byte);
        }
        break;
    case Destination::Picture:
        if (group.picture >= 0) {
            Picture& picture = m_pictures[group.picture];
            const int nibble = RtfScanner::hexValue(byte);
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
    case Destination::ListTable:
    case Destination::ListOverrideTable:
    case Destination::ParagraphNumbering:
    case Destination::Shape:
        break;
    }
}

// Runs of text bytes reach the destination of their group in one piece.
void Parser::textRun(const char* p, const char* end, int kinds) {
    while (m_skipRemaining > 0 && p < end) {
        --m_skipRemaining;
        ++p;
    }
    if (p == end) {
        return;
    }
    Group& group = top();
    switch (group.destination) {
    case Destination::Text:
        if (group.dropNextAttachmentMark) {
            group.dropNextAttachmentMark = false;
            if (uchar(*p) == 0xAC) { // the mark that stood for an unsaved attachment
                ++p;
            }
        }
        [[fallthrough]];
    case Destination::ListLabel:
        if (!group.chars.hidden) {
            if (!(kinds & (rtf::NonAscii | rtf::Control)) && decodesAtOnce()) {
                // ASCII reads the same in every page.
                startTextFromBytes();
                m_pendingText.appendLatin1(p, end - p, m_input.constData() + m_input.size());
                return;
            }
            m_pendingBytes.append(p, size_t(end - p));
            m_pendingKinds |= kinds;
        }
        return;
    case Destination::FieldInstruction:
        if (group.field >= 0) {
            DestinationText& instruction = m_fieldInstructions[group.field];
            const qsizetype room = 8192 - instruction.size();
            if (room > 0) {
                const qsizetype count = std::min<qsizetype>(room, end - p);
                if (!instruction.waits() && !(kinds & (rtf::NonAscii | rtf::Control))) {
                    // ASCII reads the same in every page: no bytes wait for their font.
                    instruction.text.append(QLatin1StringView(p, count));
                } else {
                    instruction.bytes.append(p, count);
                }
            }
        }
        return;
    case Destination::Picture:
        if (group.picture >= 0) {
            pictureHex(m_pictures[size_t(group.picture)], p, end);
        }
        return;
    case Destination::FontTable:
    case Destination::ColorTable:
        for (; p < end; ++p) {
            textByte(*p);
        }
        return;
    case Destination::Skip:
    case Destination::ListTable:
    case Destination::ListOverrideTable:
    case Destination::ParagraphNumbering:
    case Destination::Shape:
        return;
    }
}

// A picture's hex digits; anything else among them is ignored.
void Parser::pictureHex(Picture& picture, const char* p, const char* end) {
    if (picture.tooLarge) {
        return;
    }
    const qsizetype limit = m_options.limits.maxImageBytes;
    std::array<char, 512> decoded;
    size_t filled = 0;
    int high = picture.highNibble;
    for (; p < end; ++p) {
        const int nibble = kHexValue[uchar(*p)];
        if (nibble < 0) {
            continue;
        }
        if (high < 0) {
            high = nibble;
            continue;
        }
        if (picture.data.size() + qsizetype(filled) >= limit) {
            picture.tooLarge = true;
            picture.data.clear();
            picture.highNibble = -1;
            return;
        }
        decoded[filled++] = char(high * 16 + nibble);
        high = -1;
        if (filled == decoded.size()) {
            picture.data.append(decoded.data(), qsizetype(filled));
            filled = 0;
        }
    }
    picture.data.append(decoded.data(), qsizetype(filled));
    picture.highNibble = high;
}

bool isParagraphEnd(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator;
}

// Decodes the pending bytes in the font in force. What can wait joins the pending text;
// anything else is emitted at once, after the text pending before it.
void Parser::decodeBytes() {
    // Text decoded at once is plain text that waits: it stays pending.
    const qsizetype at = m_textFromBytes >= 0 ? m_textFromBytes : m_pendingText.size();
    m_textFromBytes = -1;
    if (m_pendingBytes.empty()) {
        return;
    }
    const QByteArrayView bytes(m_pendingBytes.data(), qsizetype(m_pendingBytes.size()));
    bool nonAscii = m_pendingKinds & rtf::NonAscii;
    if (const FontEntry* font = currentFont(); font && font->charset == SymbolCharset) {
        m_pendingText.append(rtf::decodeSymbolFont(bytes, font->name, codePage()));
    } else if (!(m_pendingKinds & rtf::NonAscii)) {
        m_pendingText.append(QLatin1StringView(bytes)); // ASCII reads the same in every page
    } else {
        const int page = codePage();
        if (rtf::isWindows1252(page)) {
            m_pendingText.appendWindows1252(bytes);
        } else {
            m_pendingText.append(rtf::decode(bytes, page));
        }
        // Windows-1252 has no paragraph ends beyond the control bytes.
        nonAscii = !rtf::isWindows1252(page);
    }
    // Only control bytes, or a page's own characters, can be paragraph ends.
    const bool plain = !(m_pendingKinds & rtf::Control) && !nonAscii;
    m_pendingBytes.clear();
    m_pendingKinds = 0;
    const QStringView decoded = QStringView(m_pendingText).mid(at);
    if (textWaits() && (plain || std::none_of(decoded.begin(), decoded.end(), isParagraphEnd))) {
        if (!decoded.isEmpty()) {
            top().dropNextAttachmentMark = false; // as emitting it would
        }
        return;
    }
    const QString text = decoded.toString();
    m_pendingText.truncate(at);
    flushText();
    emitText(text);
}

bool Parser::textWaits() {
    const Group& group = top();
    return group.destination == Destination::Text && !group.chars.hidden && !group.chars.caps;
}

// Whether text bytes read now can join the pending text at once, as decodeBytes() would put
// them there: body text that waits, with no bytes before it waiting for the rest of their
// character, in a font that is no symbol font (whose bytes are glyph numbers).
bool Parser::decodesAtOnce() {
    if (!m_pendingBytes.empty() || !textWaits()) {
        return false;
    }
    const FontEntry* font = currentFont();
    return !font || font->charset != SymbolCharset;
}

// Adds `c` to the pending text when it can wait there; otherwise emits the pending text, so
// that `c` can follow it, and returns false.
bool Parser::defersCharacter(QChar c) {
    if (textWaits() && !isParagraphEnd(c)) {
        m_pendingText.append(c);
        top().dropNextAttachmentMark = false; // as emitting it would
        return true;
    }
    flushText();
    return false;
}

// Pending text is body text without paragraph ends, read in the state still in force: no
// check of emitText would stop it.
// Text decoded at once from bytes stays: it is emitted when the bytes would have been decoded.
void Parser::flushText() {
    if (m_textFromBytes >= 0) {
        if (m_textFromBytes > 0) {
            emitPiece(QStringView(m_pendingText).left(m_textFromBytes));
            m_pendingText.removeFirst(m_textFromBytes);
            m_textFromBytes = 0;
        }
        return;
    }
    if (m_pendingText.isEmpty()) {
        return;
    }
    emitPiece(m_pendingText);
    m_pendingText.clear();
}

// The page or default font the bytes decode in is about to change, which would decode bytes
// still waiting in the new one: the text decoded at once goes back to the bytes it came from.
// Each of its characters came from one byte (ASCII, or Windows-1252 without U+FFFD).
void Parser::undecodeTextFromBytes() {
    if (m_textFromBytes < 0) {
        return;
    }
    std::string bytes;
    for (const QChar c : QStringView(m_pendingText).mid(m_textFromBytes)) {
        const auto byte =
            std::find(rtf::kWindows1252.begin(), rtf::kWindows1252.end(), c.unicode());
        bytes += char(byte - rtf::kWindows1252.begin());
        m_pendingKinds |= kByteKind[uchar(bytes.back())];
    }
    m_pendingBytes.insert(0, bytes);
    m_pendingText.truncate(m_textFromBytes);
    m_textFromBytes = -1;
}

// Bytes about to be decoded into the pending text at once, in place of m_pendingBytes.
void Parser::startTextFromBytes() {
    if (m_textFromBytes < 0) {
        m_textFromBytes = m_pendingText.size();
    }
}

void Parser::flushBytes() {
    if (m_pendingBytes.empty() && m_pendingText.isEmpty()) {
        m_textFromBytes = -1; // as decodeBytes() would
        return;
    }
    decodeBytes();
    flushText();
}

// A character that a control word stands for, after the bytes before it.
void Parser::emitCharacter(QChar c) {
    decodeBytes();
    if (!defersCharacter(c)) {
        emitText(QStringView(&c, 1));
    }
}

// Every change to a group's paragraph properties goes through here, right before the change:
// the text read before it is emitted with the properties it was read under.
ParagraphState& Parser::changeParagraph(Group& group) {
    flushText();
    group.paragraphStamp = ++m_paragraphStamps;
    return group.paragraph;
}

const TextAttributes& Parser::currentAttributes() {
    const Group& group = top();
    const auto matches = [&](const RecentAttributes* recent) {
        return recent && recent->attributes && recent->key.chars == group.chars &&
               recent->key.linkHash == group.linkHash && sameString(recent->key.link, group.link);
    };
    if (matches(m_lastAttributes)) {
        return *m_lastAttributes->attributes;
    }
    if (matches(m_previousAttributes)) { // text mostly comes back to the state before
        std::swap(m_lastAttributes, m_previousAttributes);
        return *m_lastAttributes->attributes;
    }
    const size_t hash = attributeHash(group.chars, group.linkHash);
    RecentAttributes& recent = m_recentAttributes[hash % m_recentAttributes.size()];
    if (recent.hash != hash || !matches(&recent)) {
        // No attributes are referred to here but the recent ones, which are forgotten too.
        if (m_attributeStore.size() >= 4096) {
            forgetAttributes();
        }
        const TextAttributes& attributes = attributesFor(group.chars, group.link, group.linkHash);
        recent = {hash, {group.chars, group.link, group.linkHash}, &attributes};
    }
    m_previousAttributes = m_lastAttributes;
    m_lastAttributes = &recent;
    return *recent.attributes;
}

// After a font or colour table changes, what a state's attributes are changes with it.
void Parser::forgetAttributes() {
    if (m_attributeStore.empty()) {
        return; // nothing made yet, so nothing recent either: the tables before any text
    }
    m_attributeIndex.clear();
    m_attributeStore.clear();
    m_recentAttributes.fill({});
    m_lastAttributes = nullptr;
    m_previousAttributes = nullptr;
}

const TextAttributes& Parser::attributesFor(const CharState& chars, const QString& link,
                                            size_t linkHash) {
    AttributeKey key{chars, link, linkHash};
    if (const auto known = m_attributeIndex.constFind(key); known != m_attributeIndex.cend()) {
        return m_attributeStore[size_t(*known)];
    }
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
    if (!link.isEmpty()) {
        attributes.insert(TextKey::Link, QUrl(link));
    }
    m_attributeIndex.insert(std::move(key), qsizetype(m_attributeStore.size()));
    m_attributeStore.push_back(std::move(attributes));
    return m_attributeStore.back();
}

void Parser::emitText(QStringView text) {
    if (text.isEmpty() || top().chars.hidden) {
        return;
    }
    const Destination destination = top().destination;
    if (destination == Destination::ListLabel && !paragraphStarted()) {
        ListLabel& label = m_output.label;
        if (!label.seen) {
            label.seen = true;
            label.chars = top().chars;
        }
        if (label.text.size() < 64) {
            // It may end up as text: no paragraph end hides in it.
            QString piece = withoutSplitPair(text.left(64).toString());
            for (QChar& c : piece) {
                if (AttributedText::isParagraphSeparator(c)) {
                    c = QChar::LineSeparator;
                }
            }
            label.text += piece;
        }
        return;
    }
    if (destination != Destination::Text && destination != Destination::ListLabel) {
        return;
    }
    const bool breaks = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator;
    });
    if (!breaks) {
        emitPiece(text);
        return;
    }
    // A paragraph end in the text is one: it ends the paragraph with its style, so what is
    // read is what a writer writes back. Carriage returns and line feeds that come as
    // characters (\'0d, \u10) are line breaks: writers use them for one, and a raw one would
    // read as a paragraph end that no paragraph properties go with.
    QString lines = text.toString();
    lines.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    lines.replace(u'\r', QChar::LineSeparator);
    lines.replace(u'\n', QChar::LineSeparator);
    qsizetype from = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == QChar::ParagraphSeparator) {
            emitPiece(lines.mid(from, i - from));
            endParagraph(true);
            from = i + 1;
        }
    }
    emitPiece(lines.mid(from));
}

// Text of the document without paragraph ends.
void Parser::emitPiece(QStringView text) {
    if (text.isEmpty()) {
        return;
    }
    top().dropNextAttachmentMark = false;
    if (top().chars.caps) {
        append(text.toString().toUpper(), currentAttributes());
    } else {
        append(text, currentAttributes());
    }
}

// Everything reaches the output here: a list item gets its marker before its first
// character, and a half of a \u pair that found no partner becomes U+FFFD.
void Parser::append(QStringView text, const TextAttributes& attributes) {
    startListItem();
    if (m_output.highSurrogate) {
        m_output.highSurrogate = 0;
        m_output.text.append(QString(QChar(QChar::ReplacementCharacter)), attributes);
    }
    m_output.text.append(text, attributes);
    if (m_output.lastParagraphStamp != top().paragraphStamp) {
        m_output.lastParagraph = top().paragraph;
        m_output.lastParagraphStamp = top().paragraphStamp;
    }
}

const ListLevelFormat* Parser::listLevelFormat(int listOverride, int level) const {
    const auto override = m_listOverrides.find(listOverride);
    if (override == m_listOverrides.end()) {
        return nullptr;
    }
    for (const ListDefinition& list : m_lists) {
        if (list.id == override->second) {
            return level >= 0 && level < int(list.levels.size()) ? &list.levels[size_t(level)]
                                                                 : nullptr;
        }
    }
    return nullptr;
}

// Decides, before the first character of a paragraph, whether it is a list item, and if so
// writes the editor's marker in place of the producer's label: a bullet stays the bullet
// drawn when it is one of the editor's, a number keeps its value in the editor's style for
// the level. The producer's indents stay.
void Parser::startListItem() {
    Output& out = m_output;
    if (paragraphStarted() || out.item) {
        return;
    }
    const ParagraphState& paragraph = top().paragraph;
    const ListLabel& label = out.label;
    int format = UnknownFormat;
    int startAt = 1;
    int counter = -1; // which numbering the item continues
    int levelIndex = 0;
    bool item = false;
    if (paragraph.listOverride > 0) {
        item = true;
        counter = paragraph.listOverride;
        levelIndex = std::clamp(paragraph.listLevel, 0, 8);
        if (const ListLevelFormat* level = listLevelFormat(counter, levelIndex)) {
            format = level->format;
            startAt = level->startAt;
        }
        item = format != NoLabelFormat;
    } else if (paragraph.numbering && !paragraph.numbering->continuation) {
        item = true;
        levelIndex = std::clamp(paragraph.numbering->level - 1, 0, 8);
        format = paragraph.numbering->bullet ? BulletFormat : paragraph.numbering->format;
    } else {
        item = label.seen;
    }
    const QString labelText = label.text.trimmed();
    if (!item) {
        if (!labelText.isEmpty()) { // the words of a label without a list stay
            out.text.append(label.text, attributesFor(label.chars, {}, 0));
        }
        if (counter < 0) {
            m_listNumbers.erase(-1);
        }
        return;
    }
    bool bullet = format == BulletFormat;
    if (format == UnknownFormat) {
        bullet = std::none_of(labelText.cbegin(), labelText.cend(),
                              [](QChar c) { return c.isLetterOrNumber(); });
    }
    const int level = std::clamp(levelIndex + 1, 1, TextList::MaxLevel);
    QString marker;
    if (bullet) {
        marker = !labelText.isEmpty() && TextList::isBulletGlyph(labelText.front())
                     ? QString(labelText.front()) + u' '
                     : TextList::bulletMarker(level);
    } else {
        // The number the label shows, read in the style its level declares: "1.2." is item
        // 2, "(c)" item 3. Without a readable label the items are counted.
        qsizetype end = labelText.size();
        while (end > 0 && !labelText[end - 1].isLetterOrNumber()) {
            --end;
        }
        qsizetype start = end;
        while (start > 0 && labelText[start - 1].isLetterOrNumber()) {
            --start;
        }
        const QStringView token = QStringView(labelText).mid(start, end - start);
        std::optional<qint64> number;
        switch (format) {
        case 0:
        case 22:
            number = TextList::labelValue(token, TextList::NumberStyle::Decimal);
            break;
        case 1:
        case 2:
            number = TextList::labelValue(token, TextList::NumberStyle::Roman);
            break;
        case 3:
        case 4:
            number = TextList::labelValue(token, TextList::NumberStyle::Letters);
            break;
        case UnknownFormat:
            number = TextList::labelValue(token, TextList::NumberStyle::Decimal);
            break;
        default:
            break;
        }
        if (m_listNumbers.size() >= 4096) {
            m_listNumbers.clear();
        }
        auto& numbers = m_listNumbers.try_emplace(counter).first->second;
        if (!number) {
            number = numbers[size_t(levelIndex)] > 0 ? numbers[size_t(levelIndex)] + 1 : startAt;
        }
        number = std::min(*number, TextList::MaxNumber);
        numbers[size_t(levelIndex)] = *number;
        std::fill(numbers.begin() + levelIndex + 1, numbers.end(), 0);
        marker = TextList::orderedMarker(*number, level);
    }
    // The marker looks like the text, unless the label was drawn in a symbol font.
    CharState chars = label.seen ? label.chars : top().chars;
    chars.hidden = false;
    chars.caps = false;
    if (const FontEntry* font = fontOf(chars); font && font->charset == SymbolCharset) {
        chars.font = top().chars.font;
    }
    out.text.append(marker, attributesFor(chars, {}, 0));
    out.item = ListItem{level, bullet};
}

void Parser::endParagraph(bool appendTerminator) {
    if (appendTerminator && top().destination == Destination::Text && !top().chars.hidden) {
        top().dropNextAttachmentMark = false;
        append(QStringLiteral("\n"), currentAttributes());
    }
    Output& out = m_output;
    const TextRange paragraph{out.paragraphStart, out.text.length() - out.paragraphStart};
    if (!paragraph.isEmpty()) {
        const ParagraphState& state =
            appendTerminator && !m_groups.empty() ? top().paragraph : out.lastParagraph;
        ParagraphStyle style = state.style;
        if (state.lineSpacingTwips > 0 && state.lineSpacingMultiple) {
            style.lineHeightMultiple = state.lineSpacingTwips / 240.0;
        } else if (state.lineSpacingTwips > 0) {
            style.minimumLineHeight = state.lineSpacingTwips / 20.0;
        } else if (state.lineSpacingTwips < 0) {
            style.minimumLineHeight = style.maximumLineHeight = -state.lineSpacingTwips / 20.0;
        }
        if (style != ParagraphStyle{}) {
            out.text.addAttribute(TextKey::ParagraphStyle, QVariant::fromValue(style), paragraph);
        }
        if (out.item) {
            out.text.addAttribute(TextKey::ListLevel, out.item->level, paragraph);
            out.text.addAttribute(TextKey::ListType,
                                  out.item->bullet ? TextList::BulletType : TextList::OrderedType,
                                  paragraph);
        }
    }
    if (appendTerminator && !out.textBoxes.isEmpty()) {
        for (const AttributedText& box : std::as_const(out.textBoxes)) {
            endWithParagraphEnd(out.text);
            out.text.append(box);
        }
        out.textBoxes.clear();
    }
    out.paragraphStart = out.text.length();
    out.label = {};
    out.item.reset();
}

// Notes and text boxes are read into an output of their own, starting with paragraph
// properties of their own.
void Parser::openSideText(SideText kind) {
    flushBytes();
    m_suspended.push_back(std::move(m_output));
    m_output = Output{};
    Group& group = top();
    group.side = kind;
    group.destination = Destination::Text;
    changeParagraph(group) = ParagraphState{};
    group.link.clear();
    group.linkHash = 0;
    group.inNote = group.inNote || kind == SideText::Note;
}

// Footnotes and endnotes go to the end of the document, the way they print, so the body's
// paragraphs stay whole; each keeps its own mark. A text box's paragraphs follow the
// paragraph that anchors the box, close to where it was drawn.
void Parser::closeSideText(SideText kind) {
    flushBytes();
    if (paragraphStarted() || m_output.label.seen || m_output.highSurrogate) {
        endParagraph(true);
    }
    AttributedText text = std::move(m_output.text);
    endWithParagraphEnd(text); // when its paragraph end was hidden
    m_output = std::move(m_suspended.back());
    m_suspended.pop_back();
    top().side = SideText::None;
    if (text.isEmpty()) {
        return;
    }
    if (kind == SideText::Note) {
        m_notes.append(text);
    } else {
        m_output.textBoxes.append(text);
    }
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
    // Its pixel size is read from the header: a picture that would decode beyond the limits
    // is dropped like the pictures the text cannot show, before anything decodes it.
    const ImageLimits limits{m_options.limits.maxImageBytes, m_options.limits.maxImagePixels};
    if (!limits.allow(picture.data)) {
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
    append(QString(AttachmentCharacter), attributes);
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
        emitCharacter(QChar(0x00A0));
        break;
    case '_':
        emitCharacter(QChar(0x2011));
        break;
    case '\n':
    case '\r':
        controlWord(RtfControlWords::find("par"), false, 0);
        break;
    default: // \- optional hyphen, \: index entries and the rest carry nothing we keep
        break;
    }
}

void Parser::controlWord(const WordEntry* entry, bool hasParameter, int parameter) {
    const bool starred = m_nextIsStarred;
    m_nextIsStarred = false;
    // Most words of body text are characters or character properties: they go straight there,
    // as they would through the checks below.
    if (entry && !starred && top().destination == Destination::Text) {
        if (entry->word == Word::Unicode) {
            unicodeCharacter(parameter);
            return;
        }
        if (m_skipRemaining == 0 && characterWord(*entry, hasParameter, parameter)) {
            return;
        }
    }
    if (top().destination == Destination::Skip) {
        return;
    }
    if (m_skipRemaining > 0 && !(entry && entry->word == Word::Unicode)) {
        --m_skipRemaining;
        return;
    }
    if (!entry) {
        if (starred) { // an ignorable destination we do not know
            flushBytes();
            top().destination = Destination::Skip;
        }
        return;
    }
    switch (starred ? entry->word : Word::KeepGroup) {
    case Word::FieldInstruction:
    case Word::KeepGroup:
    case Word::AttachmentReference:
    case Word::ListTableGroup:
    case Word::ListOverrideTableGroup:
    case Word::NumberingGroup:
    case Word::Footnote:
    case Word::ShapeGroup:
        break;
    default: // a destination we do not read
        flushBytes();
        top().destination = Destination::Skip;
        return;
    }
    // Inside a drawing only the groups that lead to a text box count.
    if (top().destination == Destination::Shape && entry->word != Word::ShapeGroup &&
        entry->word != Word::TextBox && entry->word != Word::SkipGroup) {
        return;
    }
    if (top().destination == Destination::ListTable ||
        top().destination == Destination::ListOverrideTable) {
        listTableWord(entry->word, hasParameter ? parameter : 0);
        return;
    }
    if (top().destination == Destination::ParagraphNumbering) {
        numberingWord(*entry, hasParameter ? parameter : 1);
        return;
    }
    const int value = hasParameter ? parameter : 1;
    const auto destination = [&](Destination d) {
        flushBytes();
        top().destination = d;
    };

    // Destinations first: they decide what the rest of the group means.
    switch (entry->word) {
    case Word::FontTable:
        destination(Destination::FontTable);
        m_currentFontEntry = -1;
        m_fontName = {};
        return;
    case Word::ColorTable:
        destination(Destination::ColorTable);
        m_red = m_green = m_blue = -1;
        return;
    case Word::FieldInstruction:
        destination(Destination::FieldInstruction);
        return;
    case Word::FieldResult:
        flushBytes();
        if (top().field >= 0) {
            DestinationText& instruction = m_fieldInstructions[top().field];
            if (instruction.waits()) {
                instruction.flush(codePage());
            }
            std::tie(top().link, top().linkHash) = linkTarget(instruction.text);
        }
        top().destination = Destination::Text;
        return;
    case Word::Field:
        flushBytes();
        if (top().fieldOwner) {
            m_fieldInstructions[top().field].clear();
        } else {
            top().field = m_fieldInstructions.push();
            top().fieldOwner = true;
        }
        return;
    case Word::Picture:
        destination(Destination::Picture);
        if (top().pictureOwner) {
            m_pictures[top().picture] = {};
        } else {
            m_pictures.push_back(Picture{});
            top().picture = int(m_pictures.size()) - 1;
            top().pictureOwner = true;
        }
        return;
    case Word::AttachmentReference:
        if (starred) {
            destination(Destination::Skip);
            if (hasParameter) {
                appendReferencedAttachment(parameter);
            }
        }
        return;
    case Word::KeepGroup:
        return;
    case Word::UnsavedAttachment:
        destination(Destination::Skip);
        top().dropNextAttachmentMark = true;
        return;
    case Word::SkipGroup:
        destination(Destination::Skip);
        return;
    case Word::ListTableGroup:
        destination(Destination::ListTable);
        return;
    case Word::ListOverrideTableGroup:
        destination(Destination::ListOverrideTable);
        m_readingOverride = -1;
        return;
    case Word::NumberingGroup:
        destination(Destination::ParagraphNumbering);
        if (m_groups.size() >= 2) {
            changeParagraph(m_groups[m_groups.size() - 2]).numbering = Numbering{};
        }
        return;
    case Word::ListLabelGroup:
        if (top().destination == Destination::Text) {
            destination(Destination::ListLabel);
        }
        return;
    case Word::ShapeGroup:
        destination(top().destination == Destination::Text ||
                            top().destination == Destination::Shape
                        ? Destination::Shape
                        : Destination::Skip);
        return;
    case Word::Footnote:
    case Word::TextBox:
        if ((top().destination == Destination::Text && entry->word == Word::Footnote) ||
            (top().destination == Destination::Shape && entry->word == Word::TextBox)) {
            if (entry->word == Word::Footnote) {
                ++m_footnotes;
            }
            openSideText(entry->word == Word::Footnote ? SideText::Note : SideText::TextBox);
        } else {
            destination(Destination::Skip);
        }
        return;
    default:
        break;
    }

    // Every destination that keeps text takes Unicode characters, each with its fallback.
    if (entry->word == Word::UnicodeSkip) {
        top().unicodeSkip = std::clamp(parameter, 0, 16);
        return;
    }
    if (entry->word == Word::Unicode) {
        unicodeCharacter(parameter);
        return;
    }

    switch (top().destination) {
    case Destination::FontTable:
        fontTableWord(entry->word, parameter);
        return;
    case Destination::ColorTable:
        if (entry->word == Word::Red) {
            m_red = parameter;
        } else if (entry->word == Word::Green) {
            m_green = parameter;
        } else if (entry->word == Word::Blue) {
            m_blue = parameter;
        }
        return;
    case Destination::Picture:
        pictureWord(entry->word, parameter);
        return;
    case Destination::FieldInstruction:
        if (entry->word == Word::FontNumber && top().field >= 0) {
            // The bytes so far are in the font before this one.
            m_fieldInstructions[top().field].flush(codePage());
            top().chars.font = parameter;
        }
        return;
    case Destination::ListLabel:
        if (entry->word == Word::Paragraph || entry->word == Word::PageBreak) {
            return;
        }
        break;
    case Destination::Skip:
    case Destination::ListTable:
    case Destination::ListOverrideTable:
    case Destination::ParagraphNumbering:
    case Destination::Shape:
        return;
    case Destination::Text:
        break;
    }

    switch (entry->word) {
    case Word::ParagraphDefault:
        flushBytes(); // the bytes before it keep the paragraph's properties
        changeParagraph(top());
        break;
    case Word::ListOverrideNumber:
    case Word::ListLevelNumber:
    case Word::Align:
    case Word::LeftIndent:
    case Word::FirstIndent:
    case Word::RightIndent:
    case Word::SpaceBefore:
    case Word::SpaceAfter:
    case Word::LineSpacing:
    case Word::LineSpacingMultiple:
    case Word::LineLeading:
    case Word::TabAlignment:
    case Word::TabPosition:
        changeParagraph(top());
        break;
    case Word::DefaultFont:
        undecodeTextFromBytes();
        flushText();
        break;
    case Word::AnsiCodePage:
    case Word::Mac:
    case Word::Pc:
    case Word::Pca:
        undecodeTextFromBytes();
        break;
    default:
        break;
    }
    ParagraphState& paragraph = top().paragraph;
    switch (entry->word) {
    case Word::AnsiCodePage:
        m_documentCodePage = parameter;
        break;
    case Word::Mac:
        m_documentCodePage = 10000;
        break;
    case Word::Pc:
        m_documentCodePage = 437;
        break;
    case Word::Pca:
        m_documentCodePage = 850;
        break;
    case Word::DefaultFont:
        m_defaultFont = parameter;
        forgetAttributes();
        break;
    case Word::Paragraph:
        flushBytes();
        endParagraph(true);
        break;
    case Word::PageBreak:
        // Producers write a page or section break either alone or beside a \par: it ends the
        // paragraph only when one is open, so the words around it stay apart without adding
        // an empty paragraph.
        flushBytes();
        if (top().destination == Destination::Text && paragraphStarted()) {
            endParagraph(true);
        }
        break;
    case Word::LineBreak:
        emitCharacter(QChar(QChar::LineSeparator));
        break;
    case Word::Tab:
        emitCharacter(QChar(u'\t'));
        break;
    case Word::Special:
        emitCharacter(QChar(char16_t(entry->argument)));
        break;
    case Word::FootnoteMark:
        // The automatic number of the note: in the text before the note it refers to, and
        // inside that note.
        flushBytes();
        emitText(QString::number(top().inNote ? m_footnotes : m_footnotes + 1));
        break;
    case Word::ListOverrideNumber:
        paragraph.listOverride = std::max(parameter, 0);
        break;
    case Word::ListLevelNumber:
        paragraph.listLevel = std::clamp(parameter, 0, 8);
        break;
    case Word::ParagraphDefault:
        paragraph = ParagraphState{};
        break;
    case Word::Align:
        paragraph.style.alignment = ParagraphStyle::Alignment(entry->argument);
        break;
    case Word::LeftIndent: {
        const double firstLineOffset =
            paragraph.style.firstLineHeadIndent - paragraph.style.headIndent;
        paragraph.style.headIndent = parameter / 20.0;
        paragraph.style.firstLineHeadIndent = paragraph.style.headIndent + firstLineOffset;
        break;
    }
    case Word::FirstIndent:
        paragraph.style.firstLineHeadIndent = paragraph.style.headIndent + parameter / 20.0;
        break;
    case Word::RightIndent:
        paragraph.style.tailIndent = parameter / 20.0;
        break;
    case Word::SpaceBefore:
        paragraph.style.paragraphSpacingBefore = parameter / 20.0;
        break;
    case Word::SpaceAfter:
        paragraph.style.paragraphSpacing = parameter / 20.0;
        break;
    case Word::LineSpacing:
        paragraph.lineSpacingTwips = hasParameter ? parameter : 0;
        break;
    case Word::LineSpacingMultiple:
        paragraph.lineSpacingMultiple = value != 0;
        break;
    case Word::LineLeading:
        paragraph.style.lineSpacing = parameter / 20.0;
        break;
    case Word::TabAlignment:
        paragraph.pendingTab = TabStop::Alignment(entry->argument);
        break;
    case Word::TabPosition:
        if (paragraph.style.tabStops.size() < 256) {
            paragraph.style.tabStops.append({parameter / 20.0, paragraph.pendingTab});
        }
        paragraph.pendingTab = TabStop::Left;
        break;
    default:
        characterWord(*entry, hasParameter, parameter);
        break;
    }
}

// A word that sets a character property of the group; false for other words.
bool Parser::characterWord(const WordEntry& entry, bool hasParameter, int parameter) {
    const int value = hasParameter ? parameter : 1;
    const auto characters = [&](auto change) {
        if (!m_pendingBytes.empty() || !m_pendingText.isEmpty()) {
            flushBytes();
        } else {
            m_textFromBytes = -1; // as flushBytes() would
        }
        change(top().chars);
    };
    switch (entry.word) {
    case Word::Plain:
        characters([](CharState& c) { c = CharState{}; });
        return true;
    case Word::Font:
        return true; // "f" is FontNumber
    case Word::FontNumber:
        characters([&](CharState& c) { c.font = parameter; });
        return true;
    case Word::FontSize:
        characters([&](CharState& c) { c.halfPoints = std::clamp(value, 1, 3276); });
        return true;
    case Word::Bold:
        characters([&](CharState& c) { c.bold = value != 0; });
        return true;
    case Word::Italic:
        characters([&](CharState& c) { c.italic = value != 0; });
        return true;
    case Word::Underline:
        characters([&](CharState& c) { c.underline = value != 0 ? entry.argument : 0; });
        return true;
    case Word::UnderlineNone:
        characters([](CharState& c) { c.underline = 0; });
        return true;
    case Word::Strike:
        characters([&](CharState& c) { c.strikethrough = value != 0 ? 1 : 0; });
        return true;
    case Word::StrikeDouble:
        characters([&](CharState& c) { c.strikethrough = value != 0 ? 9 : 0; });
        return true;
    case Word::Superscript:
        characters([](CharState& c) { c.superscript = 1; });
        return true;
    case Word::Subscript:
        characters([](CharState& c) { c.superscript = -1; });
        return true;
    case Word::NoSuperSub:
        characters([](CharState& c) { c.superscript = 0; });
        return true;
    case Word::Foreground:
        characters([&](CharState& c) { c.foreground = parameter; });
        return true;
    case Word::Background:
        characters([&](CharState& c) { c.background = parameter; });
        return true;
    case Word::Hidden:
        characters([&](CharState& c) { c.hidden = value != 0; });
        return true;
    case Word::Caps:
        characters([&](CharState& c) { c.caps = value != 0; });
        return true;
    default:
        return false;
    }
}

// The \u of body text mostly: a character of the BMP, read in a font that is no symbol font,
// which joins the pending text as unicodeCharacter() would put it there. False for any other,
// which unicodeCharacter() reads.
bool Parser::pendUnicodeCharacter(int parameter) {
    const char16_t c = char16_t(parameter); // a negative one counts from 65536
    Group& group = top();
    if (!m_pendingBytes.empty() || group.chars.hidden || group.chars.caps ||
        m_output.highSurrogate || QChar::isSurrogate(c) || c == rtf::SymbolBulletPrivateUse ||
        isParagraphEnd(QChar(c))) {
        return false;
    }
    if (const FontEntry* font = currentFont(); font && font->charset == SymbolCharset) {
        return false;
    }
    m_textFromBytes = -1; // as decodeBytes() would
    m_pendingText.append(QChar(c));
    group.dropNextAttachmentMark = false; // as emitting it would
    m_skipRemaining = group.unicodeSkip;
    return true;
}

void Parser::unicodeCharacter(int parameter) {
    QChar c(char16_t(parameter < 0 ? parameter + 65536 : parameter));
    Group& group = top();
    switch (group.destination) {
    case Destination::Text:
    case Destination::ListLabel: {
        decodeBytes();
        if (const FontEntry* font = currentFont(); font && font->charset == SymbolCharset) {
            c = rtf::mapSymbolFontCharacter(c, font->name);
        }
        if (c == QChar(rtf::SymbolBulletPrivateUse)) {
            c = QChar(0x2022); // Word's Symbol bullet whose font is not in force here
        }
        // A character beyond the BMP comes as two \u words; a half without its partner
        // becomes U+FFFD.
        Output& out = m_output;
        if (!c.isSurrogate() && !out.highSurrogate && defersCharacter(c)) {
            break;
        }
        flushText();
        if (c.isHighSurrogate()) {
            if (std::exchange(out.highSurrogate, c.unicode())) {
                out.highSurrogate = 0;
                emitText(QString(QChar(QChar::ReplacementCharacter)));
                out.highSurrogate = c.unicode();
            }
        } else if (c.isLowSurrogate() && out.highSurrogate) {
            const QChar pair[] = {QChar(std::exchange(out.highSurrogate, 0)), c};
            emitText(QStringView(pair, 2));
        } else {
            const QChar one = c.isLowSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
            emitText(QStringView(&one, 1));
        }
        break;
    }
    case Destination::FontTable:
        if (m_fontName.size() < 256) {
            m_fontName.flush(fontNameCodePage());
            m_fontName.text += c;
        }
        break;
    case Destination::FieldInstruction:
        if (group.field >= 0 && m_fieldInstructions[group.field].size() < 8192) {
            m_fieldInstructions[group.field].flush(codePage());
            m_fieldInstructions[group.field].text += c;
        }
        break;
    default:
        break;
    }
    m_skipRemaining = group.unicodeSkip;
}

int Parser::fontNameCodePage() const {
    const auto font = m_fonts.find(m_currentFontEntry);
    if (font != m_fonts.end() && font->second.codePage > 0) {
        return font->second.codePage;
    }
    return rtf::codePageForCharset(font != m_fonts.end() ? font->second.charset : 0,
                                   m_documentCodePage);
}

void Parser::finishFontName() {
    const QString name = validUtf16(m_fontName.take(fontNameCodePage()).trimmed());
    forgetAttributes();
    if (const auto font = m_fonts.find(m_currentFontEntry); font != m_fonts.end()) {
        if (rtf::isSystemFontName(name)) {
            // The names the writer gives the system font.
            font->second.monospace =
                font->second.monospace ||
                name.compare(rtf::SystemMonospaceFontName, Qt::CaseInsensitive) == 0;
        } else {
            font->second.name = name;
        }
    }
}

void Parser::fontTableWord(Word word, int parameter) {
    forgetAttributes(); // a table after text changes what font numbers mean
    if (word == Word::FontNumber) {
        if (m_fontName.size() > 0) {
            finishFontName();
        }
        m_currentFontEntry = parameter;
        if (m_fonts.size() < 4096) {
            m_fonts[parameter];
        }
        return;
    }
    const auto font = m_fonts.find(m_currentFontEntry);
    if (font == m_fonts.end()) {
        return;
    }
    if (word == Word::FontCharset) {
        font->second.charset = parameter;
    } else if (word == Word::FontCodePage) {
        font->second.codePage = std::max(parameter, 0);
    } else if (word == Word::FontMonospace || (word == Word::FontPitch && parameter == 1)) {
        font->second.monospace = true;
    }
}

void Parser::listTableWord(Word word, int parameter) {
    constexpr size_t MaxLists = 4096;
    if (top().destination == Destination::ListOverrideTable) {
        if (word == Word::ListOverride) {
            m_readingOverride = -1;
        } else if (word == Word::ListId) {
            m_readingOverride = parameter;
        } else if (word == Word::ListOverrideNumber && m_readingOverride >= 0 &&
                   m_listOverrides.size() < MaxLists) {
            m_listOverrides[parameter] = m_readingOverride;
        }
        return;
    }
    switch (word) {
    case Word::List:
        if (m_lists.size() < MaxLists) {
            m_lists.emplace_back();
        }
        return;
    case Word::ListId:
        if (!m_lists.empty()) {
            m_lists.back().id = parameter;
        }
        return;
    case Word::ListLevel:
        if (!m_lists.empty() && m_lists.back().levels.size() < 9) {
            m_lists.back().levels.emplace_back();
        }
        return;
    case Word::LevelFormat:
    case Word::LevelStartAt:
        if (!m_lists.empty() && !m_lists.back().levels.empty()) {
            ListLevelFormat& level = m_lists.back().levels.back();
            (word == Word::LevelFormat ? level.format : level.startAt) = std::max(parameter, 0);
        }
        return;
    default:
        return;
    }
}

// Word 6's numbering belongs to the paragraph around its group.
void Parser::numberingWord(const WordEntry& entry, int parameter) {
    if (m_groups.size() < 2) {
        return;
    }
    Group& owner = m_groups[m_groups.size() - 2];
    if (!owner.paragraph.numbering) {
        return;
    }
    std::optional<Numbering>& numbering = changeParagraph(owner).numbering;
    switch (entry.word) {
    case Word::NumberingBullet:
        numbering->bullet = true;
        break;
    case Word::NumberingBody:
        numbering->level = 1;
        break;
    case Word::NumberingContinue:
        numbering->continuation = true;
        break;
    case Word::NumberingLevel:
        numbering->level = std::clamp(parameter, 1, 9);
        break;
    case Word::NumberingFormat:
        numbering->format = entry.argument;
        break;
    default:
        break;
    }
}

void Parser::pictureWord(Word word, int parameter) {
    if (top().picture < 0) {
        return;
    }
    Picture& picture = m_pictures[top().picture];
    switch (word) {
    case Word::PngBlip:
        picture.format = Picture::Png;
        break;
    case Word::JpegBlip:
        picture.format = Picture::Jpeg;
        break;
    case Word::PictureWidthGoal:
        picture.widthGoal = std::max(parameter, 0);
        break;
    case Word::PictureHeightGoal:
        picture.heightGoal = std::max(parameter, 0);
        break;
    case Word::PictureScaleX:
        picture.scaleX = std::clamp(parameter, 1, 10000);
        break;
    case Word::PictureScaleY:
        picture.scaleY = std::clamp(parameter, 1, 10000);
        break;
    default:
        break;
    }
}

// The target of a field instruction (see hyperlinkTarget), empty for other fields.
// With the target comes its linkHashOf().
const std::pair<QString, size_t>& Parser::linkTarget(const QString& instruction) {
    if (const auto known = m_linkTargets.constFind(instruction); known != m_linkTargets.cend()) {
        return *known;
    }
    if (m_linkTargets.size() >= 4096) {
        m_linkTargets.clear();
    }
    QString target = hyperlinkTarget(validUtf16(instruction));
    const size_t hash = linkHashOf(target);
    return *m_linkTargets.insert(instruction, {std::move(target), hash});
}

// The target of a HYPERLINK field: its address, with a \l bookmark as the fragment (Word's
// links inside a document have only that); empty for other fields.
QString Parser::hyperlinkTarget(QStringView instruction) {
    const QStringView trimmed = instruction.trimmed();
    qsizetype i = 9; // after the field's name
    if (!trimmed.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) ||
        (i < trimmed.size() && !trimmed.at(i).isSpace() && trimmed.at(i) != u'"')) {
        return {};
    }
    const auto nextArgument = [&]() {
        while (i < trimmed.size() && trimmed.at(i).isSpace()) {
            ++i;
        }
        const bool quoted = i < trimmed.size() && trimmed.at(i) == u'"';
        const qsizetype start = quoted ? ++i : i;
        while (i < trimmed.size() && (quoted ? trimmed.at(i) != u'"' : !trimmed.at(i).isSpace())) {
            ++i;
        }
        const QStringView argument = trimmed.mid(start, i - start);
        i += quoted ? 1 : 0;
        return argument;
    };
    QStringView address;
    QStringView bookmark;
    while (i < trimmed.size()) {
        const QStringView argument = nextArgument();
        if (argument == QLatin1String("\\l")) {
            bookmark = nextArgument();
        } else if (argument == QLatin1String("\\o") || argument == QLatin1String("\\t")) {
            nextArgument(); // tooltip or target frame
        } else if (!argument.startsWith(u'\\') && address.isEmpty()) {
            address = argument;
        }
    }
    QString target = address.toString();
    if (!bookmark.isEmpty()) {
        target += u'#';
        target += bookmark;
    }
    return target;
}

void Parser::appendReferencedAttachment(int index) {
    if (!m_options.attachments || m_groups.size() < 2) {
        return;
    }
    const auto attachment = m_options.attachments(index);
    // The reference's own group is skipped; the character belongs to the group around it.
    Group& parent = m_groups[m_groups.size() - 2];
    if (!attachment || parent.destination != Destination::Text || parent.chars.hidden) {
        return;
    }
    std::swap(m_groups.back(), parent);
    TextAttributes attributes = currentAttributes();
    std::swap(m_groups.back(), parent);
    attributes.insert(TextKey::Attachment, QVariant::fromValue(*attachment));
    append(QString(AttachmentCharacter), attributes);
}

} // namespace

bool RtfReader::looksLikeRtf(const QByteArray& data) {
    return rtf::RtfScanner::looksLikeRtf(data);
}

std::optional<AttributedText> RtfReader::read(const QByteArray& rtf, const Options& options,
                                              QString* error) {
    return Parser(rtf, options).run(error);
}

} // namespace penwick
