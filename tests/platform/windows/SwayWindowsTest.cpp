#include "platform/windows/SwayWindows.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

QJsonObject tree(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The focused window found wherever it sits in sway's tree, its content placed in the layout
// (the window rectangle is relative to the container's, which holds the title bar and border).
TEST(SwayFocusedWindowTest, FindsTheFocusedWindowAndWhereItsContentIs) {
    struct Case {
        const char* name;
        const char* json;
        std::optional<QRect> content;
        bool wayland;
    };
    const std::vector<Case> cases{
        {"a floating Wayland window",
         R"({"type":"root","focused":false,"nodes":[{"type":"workspace","focused":false,
             "nodes":[],"floating_nodes":[{"type":"floating_con","focused":true,"pid":7,
             "shell":"xdg_shell","rect":{"x":300,"y":200,"width":640,"height":480},
             "window_rect":{"x":2,"y":24,"width":636,"height":454}}]}]})",
         QRect(302, 224, 636, 454), true},
        {"a tiled XWayland window beside an unfocused one",
         R"({"type":"root","focused":false,"nodes":[{"type":"workspace","focused":false,
             "nodes":[{"type":"con","focused":false,"pid":3,"shell":"xdg_shell",
             "rect":{"x":0,"y":0,"width":640,"height":800},
             "window_rect":{"x":0,"y":0,"width":640,"height":800}},
             {"type":"con","focused":true,"pid":4,"shell":"xwayland",
             "rect":{"x":640,"y":0,"width":640,"height":800},
             "window_rect":{"x":0,"y":0,"width":640,"height":800}}]}]})",
         QRect(640, 0, 640, 800), false},
        {"an empty workspace in focus",
         R"({"type":"root","focused":false,"nodes":[{"type":"workspace","focused":true,
             "nodes":[]}]})",
         std::nullopt, false},
        {"nothing", "{}", std::nullopt, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto found = SwayFocusedWindow::inTree(tree(each.json));
        ASSERT_EQ(found.has_value(), each.content.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->content, *each.content);
        EXPECT_EQ(found->wayland, each.wayland);
    }
}

TEST(SwayFocusedWindowTest, NoSwayNoWindow) {
    EXPECT_FALSE(SwayFocusedWindow::read("/nonexistent/sway-ipc.sock"));
    EXPECT_FALSE(SwayFocusedWindow::read(QByteArray()));
}

} // namespace
