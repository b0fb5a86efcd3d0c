#include "ui/templates/CollectionPalette.h"

#include "ui/design/PWColorSliderBar.h"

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
    QString trimmed = text.toString();
    while (!trimmed.isEmpty() && !trimmed.front().isLetterOrNumber()) {
        trimmed.remove(0, 1);
    }
    while (!trimmed.isEmpty() && !trimmed.back().isLetterOrNumber()) {
        trimmed.chop(1);
    }
    bool ok = false;
    const quint64 value = trimmed.toULongLong(&ok, 16);
    if (!ok) {
        return QColor(Qt::black);
    }
    if (trimmed.size() == 6) {
        return QColor::fromRgb(QRgb(0xFF000000u | quint32(value)));
    }
    if (trimmed.size() == 8) {
        return QColor::fromRgba(QRgb(quint32(value)));
    }
    return QColor(Qt::black);
}

} // namespace penwick::CollectionPalette
