#pragma once

#include "translation/MarkerText.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

// The regular expressions that find markers and tokens in returned text, compiled once per style
// and shared by every thread (QRegularExpression is safe to use concurrently once built).

namespace penwick::MarkerPatterns {

// The names our markers and tokens use, longest first so an alternation prefers "pwc" to "pw".
inline constexpr QStringView kNames = u"pwc|pw|img|lit|m|e";

// "</?pw(\d+)>" or "\[/?pw(\d+)\]": a run marker; group 1 is its number.
const QRegularExpression& runMarker(MarkerStyle style);
// A mention, emoji, literal or image token; group 1 its name, group 2 its number.
const QRegularExpression& inlineToken(MarkerStyle style);
// Source text that the reconstructor or the marker cleaner would take for one of our markers or
// tokens, spaces inside included: "<pw1>", "< /pw1 >", "[img2/]", "[pw1 " and the like.
const QRegularExpression& lookalike(MarkerStyle style);

// The number of a self-closing token named `name` ("m" for "<m3/>"), 0 when it does not parse.
qint64 tokenNumber(const QString& token, QStringView name, MarkerStyle style);

} // namespace penwick::MarkerPatterns
