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

// A menu opened over a window stays inside it wherever it fits there; where the window cannot
// hold it along one axis, that axis follows the screen as before.
TEST(MenuPlacement, StaysInsideTheWindowItOpensOver) {
    const QRect window(200, 100, 1120, 720); // right edge 1320, bottom 820
    struct WindowCase {
        const char* name;
        QRect anchor;
        QSize size;
        QRect window;
        QPoint expected;
    };
    const WindowCase cases[] = {
        {"inside, as it was", QRect(400, 200, 30, 30), QSize(200, 100), window, QPoint(400, 230)},
        {"near the window's right edge: ends there", QRect(1280, 140, 30, 30), QSize(200, 100),
         window, QPoint(1120, 170)},
        {"near the window's bottom: flipped above", QRect(400, 780, 30, 30), QSize(200, 100),
         window, QPoint(400, 680)},
        {"wider than the window: the screen holds it", QRect(1280, 140, 30, 30), QSize(1200, 100),
         window, QPoint(720, 170)},
        {"a window past the screen's edge: the part on the screen", QRect(1880, 140, 30, 30),
         QSize(200, 100), QRect(1000, 100, 1120, 720), QPoint(1720, 170)},
    };
    for (const WindowCase& c : cases) {
        EXPECT_EQ(MenuPlacement::below(c.anchor, c.size, {kLeft}, kLeft, c.window), c.expected)
            << c.name;
    }
    EXPECT_EQ(MenuPlacement::atPointer(QPoint(1300, 400), QSize(200, 300), {kLeft}, kLeft, window),
              QPoint(1120, 400))
        << "a right-click near the window's edge";
}

} // namespace
