#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace penwick {

// What a collection pill shows and offers, worked out from its fields so the widget only draws
// it. The pill keeps no state: its owner rebuilds it with new fields after acting on a callback.
struct CollectionPillModel {
    enum class Appearance { compact, surfaceControl };

    // Fixed by the appearance.
    struct Metrics {
        qreal height;
        qreal cornerRadius;
        qreal borderWidth;
        QColor inactiveFill;
        qreal activeScale;
    };

    // The rows of the right-click menu, top to bottom.
    enum class MenuItem { colorSlider, divider, rename, remove };

    QString label;
    std::optional<QColor> categoryColor;
    std::optional<QString> categoryColorHex;
    bool isActive = false;
    std::optional<QString> iconAssetName;
    bool iconRendersAsTemplate = true;
    bool iconAsBackground = false;
    std::optional<QString> accessibilityDescription;
    Appearance appearance = Appearance::compact;
    std::function<void()> action;
    std::function<void()> onRename;
    std::function<void(const QString& hex)> onChangeColor;
    std::function<void()> onDelete;

    static Metrics metrics(Appearance appearance);
    Metrics metrics() const { return metrics(appearance); }

    // "collections_pill_" and the label in lower case with each space made "_".
    static QString accessibilityIdentifier(const QString& label);
    QString accessibilityIdentifier() const { return accessibilityIdentifier(label); }
    bool hasMenu() const { return onRename || onChangeColor || onDelete; }
    QString accessibilityHint() const;
    // Empty when the pill has no menu callback: a right-click then opens nothing.
    QList<MenuItem> menuItems() const;
    static QString menuLabel() { return QStringLiteral("Collection actions"); }

    QColor fillColor() const;
    QColor textColor() const;
    qreal scale() const;
    // Left and right padding of the content: narrower with a collection colour.
    qreal horizontalPadding() const { return categoryColor ? 12 : 14; }
    // At least 3·h wide with a background icon, no minimum otherwise.
    qreal minimumWidth() const { return iconAsBackground ? 3 * metrics().height : 0; }

    // The active text colour over a collection colour: its hue, saturation ×1.1 (at most 1),
    // brightness ×0.63, opaque.
    static QColor deepenedColor(const QColor& color);
};

} // namespace penwick
