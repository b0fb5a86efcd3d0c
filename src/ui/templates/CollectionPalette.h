#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

// Collection colours for the library's tile editors: the seven-stop palette from red to violet
// and the conversions between a place on it, a colour and the darker header colour. Colours
// travel as six upper-case hex digits, red first, without "#", as collections store them.
//
// The operations are the kit colour slider's (PWColorSliderBar); this header lets the
// view-models use them without a widget header.
namespace penwick::CollectionPalette {

// The palette colour at `fraction` (clamped to 0...1), each channel interpolated between the
// two stops around it and truncated.
QString hex(qreal fraction);
// The same colour without truncation.
QColor color(qreal fraction);
// The first of the 201 places 0, 0.005 ... 1 whose colour is nearest to `hex`.
qreal fraction(QStringView hex);
// `hex` with every channel multiplied by 1 - `amount`, limited to 0...255.
QString darkenedHex(QStringView hex, qreal amount);
// A stored colour for drawing: "#" and blanks around it ignored, black when unreadable.
QColor colorFromHex(QStringView hex);

} // namespace penwick::CollectionPalette
