#include "platform/text/RtfCodePages.h"

#include <QStringDecoder>

#include <array>
#include <map>
#include <mutex>

namespace penwick::rtf {

namespace {

// 0x80–0x9F of Windows-1252; the rest of the page is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString decodeWindows1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        out[i] = b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

const char* decoderName(int codePage) {
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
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
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

} // namespace

int codePageForCharset(int charset, int documentCodePage) {
    switch (charset) {
    case 77:
        return 10000;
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

QString decode(const QByteArray& bytes, int codePage) {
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

void mapSymbolFontBullets(QString& text, const QString& family) {
    static const std::map<char16_t, char16_t> symbol{{0xB7, 0x2022}};
    static const std::map<char16_t, char16_t> wingdings{
        {0xA7, 0x25AA}, {0x76, 0x2756}, {0xD8, 0x27A2}, {0xFC, 0x2713},
        {0x71, 0x2751}, {0x6C, 0x25CF}, {0x6E, 0x25A0}};
    const std::map<char16_t, char16_t>* table =
        family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0    ? &symbol
        : family.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive) ? &wingdings
                                                                             : nullptr;
    if (!table) {
        return;
    }
    for (QChar& c : text) {
        if (const auto it = table->find(c.unicode()); it != table->end()) {
            c = QChar(it->second);
        }
    }
}

int windows1252Byte(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        return u;
    }
    for (size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == u && u != 0xFFFD) {
            return int(0x80 + i);
        }
    }
    return -1;
}

} // namespace penwick::rtf
