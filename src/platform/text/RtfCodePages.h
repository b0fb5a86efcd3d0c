#pragma once

#include <QByteArray>
#include <QString>

// Code pages of RTF's \ansicpg and \fcharset; internal to the RTF codec.
namespace penwick::rtf {

int codePageForCharset(int charset, int documentCodePage);
// Decodes bytes of a Windows/Mac code page; unknown pages read as Windows-1252.
QString decode(const QByteArray& bytes, int codePage);
// The Unicode form of the list bullets Word writes as glyph numbers of the Symbol and Wingdings
// fonts (charset 2), e.g. Symbol's 0xB7 for "•"; other characters come back unchanged.
void mapSymbolFontBullets(QString& text, const QString& family);
// The Windows-1252 byte for `c`, or -1 when it has none.
int windows1252Byte(QChar c);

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
