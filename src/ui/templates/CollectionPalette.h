#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

// Collection colours for the library's tile editors: the seven-stop palette from red to violet
// and the conversions between a place on it, a colour and the darker header colour. Colours
// travel as six upper-case hex digits, red first, without "#", as collections store them.
//
// The design kit's colour slider carries the same palette and operations; once it is part of
// the kit, these forward to it.
namespace penwick::CollectionPalette {

struct Stop {
    quint32 rgb;
    qreal position;
};

// Red, orange, yellow, green, teal, blue, violet at 0, 0.17, 0.33, 0.5, 0.67, 0.83 and 1.
const Stop* stops();
inline constexpr int stopCount = 7;

// The palette colour at `fraction` (clamped to 0...1), each channel interpolated between the
// two stops around it and truncated.
QString hex(qreal fraction);
// The same colour without truncation.
QColor color(qreal fraction);
// The first of the 201 places 0, 0.005 ... 1 whose colour is nearest to `hex`.
qreal fraction(QStringView hex);
// `hex` with every channel multiplied by 1 - `amount`, limited to 0...255.
QString darkenedHex(QStringView hex, qreal amount);
// One hex number read from the start of `hex` (blanks and "0x" skipped; anything else reads as
// black), as 0xRRGGBB.
quint32 readHex(QStringView hex);
// A stored colour for drawing: "#" and blanks around it ignored, black when unreadable.
QColor colorFromHex(QStringView hex);

} // namespace penwick::CollectionPalette
