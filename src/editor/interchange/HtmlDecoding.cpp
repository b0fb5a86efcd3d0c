#include "editor/interchange/HtmlDecoding.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>

#include <array>
#include <cctype>

namespace penwick::HtmlDecoding {

namespace {

// How far into the document a charset declaration is looked for. Browsers look at the first
// 1024 bytes; clipboard fragments put theirs first, pages in their head.
constexpr qsizetype kPrescanBytes = 4096;

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool startsWithNoCase(QByteArrayView data, qsizetype at, QByteArrayView prefix) {
    return data.size() - at >= prefix.size() &&
           qstrnicmp(data.data() + at, prefix.size(), prefix.data(), prefix.size()) == 0;
}

// The charset named after "charset" inside one <meta ...> tag.
std::optional<QByteArray> charsetInTag(QByteArrayView tag) {
    const QByteArray lower = tag.toByteArray().toLower();
    for (qsizetype at = lower.indexOf("charset"); at >= 0; at = lower.indexOf("charset", at + 1)) {
        qsizetype i = at + 7;
        while (i < lower.size() && isAsciiSpace(lower[i]))
            ++i;
        if (i >= lower.size() || lower[i] != '=')
            continue;
        ++i;
        while (i < lower.size() && isAsciiSpace(lower[i]))
            ++i;
        if (i < lower.size() && (lower[i] == '"' || lower[i] == '\''))
            ++i;
        const qsizetype start = i;
        while (i < lower.size() &&
               (std::isalnum(static_cast<unsigned char>(lower[i])) || lower[i] == '-' ||
                lower[i] == '_' || lower[i] == '.' || lower[i] == ':'))
            ++i;
        if (i > start)
            return lower.mid(start, i - start);
    }
    return std::nullopt;
}

enum class Charset { utf8, windows1252, other };

Charset charsetOfLabel(const QByteArray& label) {
    static const QList<QByteArray> utf8{"utf-8",         "utf8",          "unicode-1-1-utf-8",
                                        "unicode11utf8", "unicode20utf8", "x-unicode20utf8"};
    // A declaration found by reading the bytes as ASCII cannot mean UTF-16; browsers take UTF-8.
    static const QList<QByteArray> utf16{"utf-16", "utf-16le",    "utf-16be",   "unicode",
                                         "ucs-2",  "unicodefeff", "unicodefffe"};
    static const QList<QByteArray> windows1252{
        "windows-1252", "cp1252", "x-cp1252",    "iso-8859-1", "iso8859-1",      "iso_8859-1",
        "iso-ir-100",   "latin1", "l1",          "us-ascii",   "ascii",          "ansi_x3.4-1968",
        "cp819",        "ibm819", "csisolatin1", "iso88591",   "iso_8859-1:1987"};
    if (utf8.contains(label) || utf16.contains(label))
        return Charset::utf8;
    if (windows1252.contains(label))
        return Charset::windows1252;
    return Charset::other;
}

std::optional<QString> decodeStrictUtf8(QByteArrayView data) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView data) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(data);
}

// UTF-16 written without a byte-order mark still shows itself: markup is ASCII, so every other
// byte is zero, which no ASCII-compatible encoding of HTML has.
std::optional<QStringConverter::Encoding> sniffUtf16(QByteArrayView data) {
    const qsizetype window = std::min<qsizetype>(data.size(), 1024) & ~qsizetype(1);
    if (window < 4)
        return std::nullopt;
    qsizetype zeroEven = 0;
    qsizetype zeroOdd = 0;
    for (qsizetype i = 0; i < window; i += 2) {
        zeroEven += data[i] == 0;
        zeroOdd += data[i + 1] == 0;
    }
    const qsizetype pairs = window / 2;
    if (zeroOdd * 2 >= pairs && zeroEven == 0)
        return QStringConverter::Utf16LE;
    if (zeroEven * 2 >= pairs && zeroOdd == 0)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// One "Name:value" line of the clipboard header, without its line break; the value is a
// version or an offset, so a line of prose never passes for one.
struct HeaderLine {
    QByteArray name;
    QByteArray value;
};

std::optional<HeaderLine> headerLine(QByteArrayView line) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || colon > 32)
        return std::nullopt;
    const QByteArrayView name = line.first(colon);
    for (const char c : name) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    const QByteArrayView value = line.sliced(colon + 1);
    if (name.compare("SourceURL", Qt::CaseInsensitive) != 0) {
        if (value.isEmpty() || value.size() > 20)
            return std::nullopt;
        for (const char c : value) {
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-')
                return std::nullopt;
        }
    }
    return HeaderLine{name.toByteArray().toLower(), value.toByteArray()};
}

} // namespace

QByteArray withoutClipboardHeader(const QByteArray& data) {
    if (!data.startsWith("Version:"))
        return data;
    QHash<QByteArray, qint64> offsets;
    bool sawVersion = false;
    qsizetype headerEnd = 0;
    while (headerEnd < data.size() && data[headerEnd] != '<') {
        qsizetype lineEnd = data.indexOf('\n', headerEnd);
        if (lineEnd < 0)
            lineEnd = data.size();
        QByteArrayView line = QByteArrayView(data).sliced(headerEnd, lineEnd - headerEnd);
        if (line.endsWith('\r'))
            line.chop(1);
        const auto entry = headerLine(line);
        if (!entry)
            break;
        sawVersion = sawVersion || entry->name == "version";
        bool ok = false;
        const qint64 value = entry->value.toLongLong(&ok);
        if (ok)
            offsets.insert(entry->name, value);
        headerEnd = std::min(lineEnd + 1, data.size());
    }
    if (headerEnd == 0 || !sawVersion)
        return data;
    // Offsets count bytes from the start of the header; -1 says a part is absent.
    const auto part = [&](const char* startName, const char* endName) -> std::optional<QByteArray> {
        const qint64 start = offsets.value(startName, -1);
        const qint64 end = offsets.value(endName, -1);
        if (start < headerEnd || end < start || end > data.size())
            return std::nullopt;
        return data.mid(start, end - start);
    };
    if (auto html = part("starthtml", "endhtml"))
        return *html;
    if (auto fragment = part("startfragment", "endfragment"))
        return *fragment;
    return data.mid(headerEnd);
}

QString fromWindows1252(QByteArrayView data) {
    static constexpr std::array<char16_t, 32> kHigh{
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(data.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : data) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return text;
}

std::optional<QByteArray> declaredCharset(const QByteArray& data) {
    const QByteArrayView head = QByteArrayView(data).first(std::min(data.size(), kPrescanBytes));
    for (qsizetype at = head.indexOf('<'); at >= 0; at = head.indexOf('<', at + 1)) {
        if (startsWithNoCase(head, at, "<!--")) {
            const qsizetype end = head.indexOf("-->", at + 4);
            if (end < 0)
                return std::nullopt;
            at = end + 2;
            continue;
        }
        if (!startsWithNoCase(head, at, "<meta") || at + 5 >= head.size() ||
            !(isAsciiSpace(head[at + 5]) || head[at + 5] == '/'))
            continue;
        const qsizetype end = head.indexOf('>', at);
        if (end < 0)
            return std::nullopt;
        if (auto charset = charsetInTag(head.sliced(at, end - at)))
            return charset;
        at = end;
    }
    return std::nullopt;
}

QString decode(const QByteArray& data) {
    const QByteArrayView bytes(data);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, bytes.sliced(2));
    if (const auto utf16 = sniffUtf16(bytes))
        return decodeWith(*utf16, bytes);
    if (const auto label = declaredCharset(data)) {
        switch (charsetOfLabel(*label)) {
        case Charset::utf8:
            return decodeWith(QStringConverter::Utf8, bytes);
        case Charset::windows1252:
            return fromWindows1252(bytes);
        default: {
            QStringDecoder decoder(label->constData(), QStringDecoder::Flag::Stateless);
            if (decoder.isValid())
                return decoder.decode(bytes);
            break;
        }
        }
    }
    if (auto text = decodeStrictUtf8(bytes))
        return *text;
    return fromWindows1252(bytes);
}

} // namespace penwick::HtmlDecoding
