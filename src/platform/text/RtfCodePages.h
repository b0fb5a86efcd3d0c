#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// Code pages of RTF's \ansicpg and \fcharset; internal to the RTF codec.
namespace penwick::rtf {

// 0x80–0x9F of Windows-1252; the rest of the page is Latin-1.
inline constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Windows-1252 by byte.
inline constexpr std::array<char16_t, 256> kWindows1252 = [] {
    std::array<char16_t, 256> table{};
    for (size_t b = 0; b < table.size(); ++b) {
        table[b] = b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b);
    }
    return table;
}();

int codePageForCharset(int charset, int documentCodePage);
// Decodes bytes of a Windows/Mac code page; unknown pages read as Windows-1252.
QString decode(QByteArrayView bytes, int codePage);
// Whether `codePage` reads as Windows-1252 (unknown pages do).
bool isWindows1252(int codePage);
// The same, appended to `out`.
void decodeAppend(QByteArrayView bytes, int codePage, QString& out);
// Text in a font of the symbol charset (2), whose bytes are glyph numbers: the Symbol font's
// glyphs in Unicode (0x61 "α", 0xB7 "•"), and Wingdings' list bullets; other bytes decode in
// `codePage`.
QString decodeSymbolFont(QByteArrayView bytes, const QString& family, int codePage);
// The same for a character of such a font that came as Unicode: Word writes the glyphs as
// U+F020–U+F0FF. Other characters come back unchanged.
QChar mapSymbolFontCharacter(QChar c, const QString& family);
// The private-use character Word's Symbol bullet comes as when its font is lost.
inline constexpr char16_t SymbolBulletPrivateUse = 0xF0B7;

// The system font has no family of its own (an empty one in TextFont); other applications need
// a name, so it goes out as the generic family fontconfig resolves to the desktop's font, and
// reads back as the system font.
inline const QString SystemFontName = QStringLiteral("sans-serif");
inline const QString SystemMonospaceFontName = QStringLiteral("monospace");
inline bool isSystemFontName(const QString& name) {
    return name.isEmpty() || name.compare(SystemFontName, Qt::CaseInsensitive) == 0 ||
           name.compare(SystemMonospaceFontName, Qt::CaseInsensitive) == 0;
}

} // namespace penwick::rtf
