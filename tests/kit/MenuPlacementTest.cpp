#include "kit/MenuPlacement.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

const ScreenArea kLeft{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1000)};
const ScreenArea kRight{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};

struct Case {
    const char* name;
    QRect anchor;
    QSize size;
    QList<ScreenArea> screens;
    std::optional<ScreenArea> mainScreen;
    QPoint expected;
};

TEST(MenuPlacement, PlacesBelowTheAnchorWithinTheAvailableArea) {
    const Case cases[] = {
        {"below, left edges aligned",
         QRect(100, 200, 80, 30),
         QSize(200, 300),
         {kLeft},
         kLeft,
         QPoint(100, 230)},
        {"right edge clamp",
         QRect(1800, 200, 80, 30),
         QSize(200, 300),
         {kLeft},
         kLeft,
         QPoint(1720, 230)},
        // Below would end at 1090, past the available bottom (1030): flipped, its bottom on the
        // anchor's top edge.
        {"flip above near the bottom",
         QRect(300, 900, 80, 30),
         QSize(200, 160),
         {kLeft},
         kLeft,
         QPoint(300, 740)},
        // Exactly filling the room below is no overflow.
        {"fits exactly below",
         QRect(300, 900, 80, 30),
         QSize(200, 100),
         {kLeft},
         kLeft,
         QPoint(300, 930)},
        // Too tall for either side: pinned to the top of the available area.
        {"top pin", QRect(300, 500, 80, 30), QSize(200, 900), {kLeft}, kLeft, QPoint(300, 30)},
        // Wider than the area: the right clamp first, then the left one wins.
        {"right clamp then left",
         QRect(300, 200, 80, 30),
         QSize(2500, 100),
         {kLeft},
         kLeft,
         QPoint(0, 230)},
        {"left clamp", QRect(-50, 200, 80, 30), QSize(200, 100), {kLeft}, kLeft, QPoint(0, 230)},
        // The screen is the one holding the anchor's bottom-left corner, even when most of the
        // anchor lies on the other one.
        {"screen by bottom-left corner",
         QRect(1910, 200, 300, 30),
         QSize(200, 100),
         {kLeft, kRight},
         kLeft,
         QPoint(1720, 230)},
        {"second screen",
         QRect(3000, 980, 80, 30),
         QSize(200, 100),
         {kLeft, kRight},
         kLeft,
         QPoint(3000, 880)},
        // The corner on no screen: the main screen's area is used.
        {"anchor on no screen",
         QRect(5000, 2000, 80, 30),
         QSize(200, 100),
         {kLeft, kRight},
         kLeft,
         QPoint(1720, 930)},
        {"no screens at all",
         QRect(1400, 880, 80, 30),
         QSize(200, 100),
         {},
         std::nullopt,
         QPoint(1240, 780)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuPlacement::below(c.anchor, c.size, c.screens, c.mainScreen), c.expected)
            << c.name;
    }
}

TEST(MenuPlacement, HangsFromThePointerOrStandsOnIt) {
    // The menu's top-left corner on the pointer.
    EXPECT_EQ(MenuPlacement::atPointer(QPoint(500, 400), QSize(200, 300), {kLeft}, kLeft),
              QPoint(500, 400));
    // Near the bottom it opens upward from the pointer.
    EXPECT_EQ(MenuPlacement::atPointer(QPoint(500, 950), QSize(200, 300), {kLeft}, kLeft),
              QPoint(500, 650));
    // Near the right edge it is shifted left.
    EXPECT_EQ(MenuPlacement::atPointer(QPoint(1900, 400), QSize(200, 300), {kLeft}, kLeft),
              QPoint(1720, 400));
    // The pointer on the second screen is placed there.
    EXPECT_EQ(MenuPlacement::atPointer(QPoint(2000, 1000), QSize(200, 300), {kLeft, kRight}, kLeft),
              QPoint(2000, 700));
}

} // namespace
