#include "platform/text/RtfCodePages.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <map>
#include <mutex>

namespace penwick::rtf {

namespace {

void appendWindows1252(QByteArrayView bytes, QString& out) {
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    char16_t* chars = reinterpret_cast<char16_t*>(out.data()) + at;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Mostly ASCII, which reads as itself: sixteen bytes widened at a time.
    for (; bytes.size() - i >= 16; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        if (_mm_movemask_epi8(chunk) != 0) {
            for (qsizetype j = i; j < i + 16; ++j) {
                chars[j] = kWindows1252[uchar(bytes[j])];
            }
            continue;
        }
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < bytes.size(); ++i) {
        chars[i] = kWindows1252[uchar(bytes[i])];
    }
}

QString decodeWindows1252(QByteArrayView bytes) {
    QString out;
    appendWindows1252(bytes, out);
    return out;
}

const char* decoderName(int codePage) {
    switch (codePage) {
    case 437:
        return "IBM437";
    case 737:
        return "IBM737";
    case 775:
        return "IBM775";
    case 850:
        return "IBM850";
    case 852:
        return "IBM852";
    case 855:
        return "IBM855";
    case 857:
        return "IBM857";
    case 860:
        return "IBM860";
    case 861:
        return "IBM861";
    case 862:
        return "IBM862";
    case 863:
        return "IBM863";
    case 864:
        return "IBM864";
    case 865:
        return "IBM865";
    case 866:
        return "IBM866";
    case 869:
        return "IBM869";
    case 874:
        return "windows-874";
    case 932:
    case 10001:
        return "Shift_JIS";
    case 936:
    case 10008:
        return "GBK";
    case 949:
    case 10003:
        return "windows-949";
    case 950:
    case 10002:
        return "Big5";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 10000:
        return "macintosh";
    case 10006:
        return "x-mac-greek";
    case 10007:
        return "x-mac-cyrillic";
    case 10029:
        return "x-mac-centraleurroman";
    case 10081:
        return "x-mac-turkish";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 20932:
    case 51932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    case 54936:
        return "GB18030";
    case 28591:
        return "ISO-8859-1";
    case 28592:
        return "ISO-8859-2";
    case 28593:
        return "ISO-8859-3";
    case 28594:
        return "ISO-8859-4";
    case 28595:
        return "ISO-8859-5";
    case 28596:
        return "ISO-8859-6";
    case 28597:
        return "ISO-8859-7";
    case 28598:
        return "ISO-8859-8";
    case 28599:
        return "ISO-8859-9";
    case 28603:
        return "ISO-8859-13";
    case 28605:
        return "ISO-8859-15";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// The Symbol font's glyphs (its byte values) in Unicode, from 0x20 on; 0 where it has none.
constexpr std::array<char16_t, 224> kSymbol = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 0x80–0x9F: no glyphs
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, 0};

// The list bullets Word writes in Wingdings.
const std::map<char16_t, char16_t>& wingdingsBullets() {
    static const std::map<char16_t, char16_t> table{{0xA7, 0x25AA}, {0x76, 0x2756}, {0xD8, 0x27A2},
                                                    {0xFC, 0x2713}, {0x71, 0x2751}, {0x6C, 0x25CF},
                                                    {0x6E, 0x25A0}};
    return table;
}

bool isSymbolFamily(const QString& family) {
    return family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

bool isWingdingsFamily(const QString& family) {
    return family.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
}

// The Unicode character for glyph `code` (0x00–0xFF) of a symbol font; 0 when unknown.
char16_t symbolGlyph(int code, const QString& family) {
    if (isSymbolFamily(family)) {
        return code >= 0x20 && code <= 0xFF ? kSymbol[size_t(code - 0x20)] : 0;
    }
    if (isWingdingsFamily(family)) {
        const auto it = wingdingsBullets().find(char16_t(code));
        return it != wingdingsBullets().end() ? it->second : 0;
    }
    return 0;
}

} // namespace

int codePageForCharset(int charset, int documentCodePage) {
    switch (charset) {
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 79:
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 85:
        return 10006;
    case 86:
        return 10081;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return documentCodePage;
    }
}

QString decode(QByteArrayView bytes, int codePage) {
    const char* name = decoderName(codePage);
    if (!name) {
        return decodeWindows1252(bytes);
    }
    // ICU converters are costly to open; decoders are stateless between whole chunks.
    static std::mutex mutex;
    static std::map<int, QStringDecoder> decoders;
    std::lock_guard lock(mutex);
    auto it = decoders.find(codePage);
    if (it == decoders.end()) {
        it =
            decoders.emplace(codePage, QStringDecoder(name, QStringDecoder::Flag::Stateless)).first;
    }
    if (!it->second.isValid()) {
        return decodeWindows1252(bytes);
    }
    return it->second.decode(bytes);
}

bool isWindows1252(int codePage) {
    return !decoderName(codePage);
}

void decodeAppend(QByteArrayView bytes, int codePage, QString& out) {
    if (isWindows1252(codePage)) {
        appendWindows1252(bytes, out);
    } else {
        out.append(decode(bytes, codePage));
    }
}

QString decodeSymbolFont(QByteArrayView bytes, const QString& family, int codePage) {
    QString text = decode(bytes, codePage);
    if (text.size() != bytes.size()) {
        return text; // a multi-byte page: no glyph numbers to map
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (const char16_t glyph = symbolGlyph(uchar(bytes[i]), family)) {
            text[i] = QChar(glyph);
        }
    }
    return text;
}

QChar mapSymbolFontCharacter(QChar c, const QString& family) {
    // Word writes a symbol font's glyphs as U+F020–U+F0FF, its private-use form.
    const char16_t u = c.unicode();
    if (u >= 0xF020 && u <= 0xF0FF) {
        if (const char16_t glyph = symbolGlyph(u - 0xF000, family)) {
            return QChar(glyph);
        }
    }
    return c;
}

} // namespace penwick::rtf
