#include "kit/MenuPlacement.h"

#include <algorithm>

namespace penwick::MenuPlacement {

namespace {

// Edges as half-open bounds: a rectangle at x with width w covers x up to, not including, x + w.
QRect availableAreaFor(const QPoint& corner, const QList<ScreenArea>& screens,
                       const std::optional<ScreenArea>& mainScreen) {
    for (const ScreenArea& screen : screens) {
        if (screen.geometry.contains(corner))
            return screen.available;
    }
    if (mainScreen)
        return mainScreen->available;
    return fallbackArea;
}

// The screen's area narrowed to the window on it, along each axis where the menu fits there.
QRect keptInWindow(const QRect& area, const std::optional<QRect>& window, const QSize& size) {
    if (!window)
        return area;
    const QRect inside = area.intersected(*window);
    if (inside.isEmpty())
        return area;
    QRect out = area;
    if (size.width() <= inside.width()) {
        out.setLeft(inside.left());
        out.setRight(inside.right());
    }
    if (size.height() <= inside.height()) {
        out.setTop(inside.top());
        out.setBottom(inside.bottom());
    }
    return out;
}

QPoint place(const QRect& anchor, const QSize& size, const QList<ScreenArea>& screens,
             const std::optional<ScreenArea>& mainScreen, const std::optional<QRect>& window) {
    const int anchorTop = anchor.y();
    const int anchorBottom = anchor.y() + anchor.height();
    const QRect area = keptInWindow(
        availableAreaFor(QPoint(anchor.x(), anchorBottom), screens, mainScreen), window, size);
    const int areaLeft = area.x();
    const int areaTop = area.y();
    const int areaRight = area.x() + area.width();
    const int areaBottom = area.y() + area.height();

    int x = anchor.x();
    int y = anchorBottom;
    if (x + size.width() > areaRight)
        x = areaRight - size.width();
    if (y + size.height() > areaBottom)
        y = anchorTop - size.height();
    // An anchor below the area (off every screen, or in a bottom panel) still overflows after the
    // flip; the menu then ends at the area's bottom, so it is always reachable.
    if (y + size.height() > areaBottom)
        y = areaBottom - size.height();
    if (y < areaTop)
        y = areaTop;
    x = std::max(x, areaLeft);
    return QPoint(x, y);
}

} // namespace

QPoint below(const QRect& anchor, const QSize& size, const QList<ScreenArea>& screens,
             const std::optional<ScreenArea>& mainScreen, const std::optional<QRect>& window) {
    return place(anchor, size, screens, mainScreen, window);
}

QPoint atPointer(const QPoint& pointer, const QSize& size, const QList<ScreenArea>& screens,
                 const std::optional<ScreenArea>& mainScreen, const std::optional<QRect>& window) {
    return place(QRect(pointer, QSize(0, 0)), size, screens, mainScreen, window);
}

} // namespace penwick::MenuPlacement
