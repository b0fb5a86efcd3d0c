#include "ui/shell/CollectionPillModel.h"

#include <algorithm>

namespace penwick {

CollectionPillModel::Metrics CollectionPillModel::metrics(Appearance appearance) {
    switch (appearance) {
    case Appearance::compact:
        return {28, 8, 0.5, QColor(0xF2, 0xF3, 0xF5), 1.05};
    case Appearance::surfaceControl:
        break;
    }
    return {30, 7, 1.0, QColor(0xFF, 0xFF, 0xFF), 1.0};
}

QString CollectionPillModel::accessibilityIdentifier(const QString& label) {
    QString key = label.toLower();
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("collections_pill_") + key;
}

QString CollectionPillModel::accessibilityHint() const {
    const QString menu = QStringLiteral("Right-click to rename, change color, or delete");
    if (!accessibilityDescription) {
        return hasMenu() ? menu : QString();
    }
    return hasMenu() ? *accessibilityDescription + QStringLiteral(". ") + menu
                     : *accessibilityDescription;
}

QList<CollectionPillModel::MenuItem> CollectionPillModel::menuItems() const {
    QList<MenuItem> items;
    if (onChangeColor) {
        items.append(MenuItem::colorSlider);
    }
    if (onRename) {
        if (onChangeColor) {
            items.append(MenuItem::divider);
        }
        items.append(MenuItem::rename);
    }
    if (onDelete) {
        items.append(MenuItem::divider);
        items.append(MenuItem::remove);
    }
    return items;
}

QColor CollectionPillModel::fillColor() const {
    if (!isActive) {
        return metrics().inactiveFill;
    }
    if (categoryColor) {
        QColor tint = *categoryColor;
        tint.setAlphaF(0.125);
        return tint;
    }
    return QColor(0x38, 0x39, 0x3D);
}

QColor CollectionPillModel::textColor() const {
    if (!isActive) {
        return QColor(0x6B, 0x6F, 0x76);
    }
    return categoryColor ? deepenedColor(*categoryColor) : QColor(Qt::white);
}

qreal CollectionPillModel::scale() const {
    return isActive && appearance == Appearance::compact ? metrics().activeScale : 1.0;
}

QColor CollectionPillModel::deepenedColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) {
        return color;
    }
    const float hue = rgb.hsvHueF();
    const float saturation = rgb.hsvSaturationF();
    const float brightness = rgb.valueF();
    return QColor::fromHsvF(hue < 0 ? 0 : hue, std::min(1.1f * saturation, 1.0f),
                            0.63f * brightness, 1.0f);
}

} // namespace penwick
