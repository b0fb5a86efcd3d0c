#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace penwick {

// A screen as placement sees it: its whole area and the part windows may use (without panels
// and docks), both in global coordinates with y growing downward.
struct ScreenArea {
    QRect geometry;
    QRect available;

    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

namespace MenuPlacement {

// The area used when the system reports no screen at all.
inline constexpr QRect fallbackArea{0, 0, 1440, 900};

// Where a menu of `size` opens under `anchor` (a control's rectangle in global coordinates): the
// top-left corner of the menu. The screen is the first of `screens` whose area holds the anchor's
// bottom-left corner, else `mainScreen`, else fallbackArea; the menu is kept in that screen's
// available area, narrowed to the part of `window` (the window it opens over, when given) on it
// along each axis where the menu fits in that part:
// 1. left edges aligned, the menu's top on the anchor's bottom edge;
// 2. past the right edge: moved left to end there;
// 3. past the bottom: flipped above the anchor, its bottom on the anchor's top edge; still past
//    the bottom (an anchor below the area): moved up to end there;
// 4. above the top: pinned to the top;
// 5. before the left edge: moved right to start there.
// The right clamp before the left one makes a menu wider than the area start at its left edge;
// the top pin after the flip puts a menu that fits neither below nor above at the top.
QPoint below(const QRect& anchor, const QSize& size, const QList<ScreenArea>& screens,
             const std::optional<ScreenArea>& mainScreen,
             const std::optional<QRect>& window = std::nullopt);

// Where a menu of `size` opens at the pointer: the same rules with the anchor shrunk to the
// pointer, so the menu hangs from the pointer (top-left corner on it) or, flipped, stands on it.
QPoint atPointer(const QPoint& pointer, const QSize& size, const QList<ScreenArea>& screens,
                 const std::optional<ScreenArea>& mainScreen,
                 const std::optional<QRect>& window = std::nullopt);

} // namespace MenuPlacement

} // namespace penwick
