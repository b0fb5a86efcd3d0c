#include "ui/templates/CollectionPalette.h"

#include "kit/PWColorSliderBar.h"
#include "palette/ThemeColors.h"

namespace penwick::CollectionPalette {

QString hex(qreal fraction) {
    return PWColorSliderBar::hex(fraction);
}

QColor color(qreal fraction) {
    return PWColorSliderBar::color(fraction);
}

qreal fraction(QStringView text) {
    return PWColorSliderBar::fraction(text);
}

QString darkenedHex(QStringView text, qreal amount) {
    return PWColorSliderBar::darkenedHex(text, amount);
}

QColor colorFromHex(QStringView text) {
    return penwick::colorFromHex(text);
}

} // namespace penwick::CollectionPalette
