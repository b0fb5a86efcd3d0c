#pragma once

#include <QString>

namespace penwick::AIText {

// The number of user-perceived characters (extended grapheme clusters) of `text`.
qsizetype characterCount(const QString& text);

// The first `count` user-perceived characters of `text`.
QString leftCharacters(const QString& text, qsizetype count);

// The longest run of whole user-perceived characters from the start of `text` whose UTF-8 form
// is at most `maxBytes` long: never a split character, never more bytes than allowed.
QString utf8Prefix(const QString& text, qsizetype maxBytes);

// True when `text` holds a character other than white space and line breaks.
bool hasVisibleCharacter(const QString& text);

} // namespace penwick::AIText
