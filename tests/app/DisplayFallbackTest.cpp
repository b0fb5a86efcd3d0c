// A start whose display cannot be reached comes up on the offscreen fallback instead of being
// ended by Qt; a start that chose to run without a display is never taken for one.
#include "app/DisplayFallback.h"

#include <QHash>

#include <gtest/gtest.h>

#include <vector>

using namespace penwick;

namespace {

DisplayFallback::Environment environmentOf(QHash<QByteArray, QString> variables) {
    return [variables](const char* name) { return variables.value(name); };
}

struct PlatformCase {
    const char* why;
    QHash<QByteArray, QString> environment;
    std::vector<const char*> arguments;
    const char* platforms; // nullptr: left as chosen
};

TEST(DisplayFallbackTest, TheDisplayPlatformChosenGetsTheOffscreenFallback) {
    const std::vector<PlatformCase> cases = {
        {"nothing chosen: Qt's default, X11", {}, {}, "xcb;offscreen"},
        {"X11 chosen", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, {}, "xcb;offscreen"},
        {"Wayland chosen", {{"QT_QPA_PLATFORM", "wayland"}}, {}, "wayland;offscreen"},
        {"a list with a display first",
         {{"QT_QPA_PLATFORM", "wayland;xcb"}},
         {},
         "wayland;xcb;offscreen"},
        {"offscreen chosen (tests, benches)", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, nullptr},
        {"a fallback of one's own", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, nullptr},
        {"a platform that is no display's", {{"QT_QPA_PLATFORM", "vnc"}}, {}, nullptr},
        {"a Wayland session leaves the choice to Qt",
         {{"WAYLAND_DISPLAY", "wayland-0"}},
         {},
         nullptr},
        {"a Wayland session by its type", {{"XDG_SESSION_TYPE", "wayland"}}, {}, nullptr},
        {"the command line's platform is Qt's to honour",
         {{"QT_QPA_PLATFORM", "xcb"}},
         {"penwick-app", "-platform", "offscreen"},
         nullptr},
    };
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<char*> argv;
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        const std::optional<QByteArray> platforms = DisplayFallback::platformsFor(
            environmentOf(c.environment), int(argv.size()), argv.data());
        if (c.platforms)
            EXPECT_EQ(platforms.value_or("(none)"), QByteArray(c.platforms));
        else
            EXPECT_FALSE(platforms) << platforms->constData();
    }
}

TEST(DisplayFallbackTest, TheReasonNamesTheDisplayThatCouldNotBeReached) {
    EXPECT_EQ(DisplayFallback::reasonFor("xcb;offscreen", environmentOf({})),
              "penwick: Penwick needs a display for its window, and none is set (DISPLAY is "
              "empty).\nStart Penwick from your desktop session.\n");
    EXPECT_EQ(DisplayFallback::reasonFor("xcb;offscreen", environmentOf({{"DISPLAY", ":59"}})),
              "penwick: Penwick cannot open its window: the display \":59\" (DISPLAY) cannot be "
              "reached.\nStart Penwick from your desktop session, or set DISPLAY to a display "
              "that runs.\n");
    EXPECT_TRUE(DisplayFallback::reasonFor(
                    "wayland;offscreen",
                    environmentOf({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}}))
                    .contains(QStringLiteral("\"wayland-1\" (WAYLAND_DISPLAY)")));
}

} // namespace
