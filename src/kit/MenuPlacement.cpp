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

QPoint place(const QRect& anchor, const QSize& size, const QList<ScreenArea>& screens,
             const std::optional<ScreenArea>& mainScreen) {
    const int anchorTop = anchor.y();
    const int anchorBottom = anchor.y() + anchor.height();
    const QRect area = availableAreaFor(QPoint(anchor.x(), anchorBottom), screens, mainScreen);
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
             const std::optional<ScreenArea>& mainScreen) {
    return place(anchor, size, screens, mainScreen);
}

QPoint atPointer(const QPoint& pointer, const QSize& size, const QList<ScreenArea>& screens,
                 const std::optional<ScreenArea>& mainScreen) {
    return place(QRect(pointer, QSize(0, 0)), size, screens, mainScreen);
}

} // namespace penwick::MenuPlacement
