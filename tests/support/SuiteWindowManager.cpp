// Every X11 suite runs under a window manager, as on a desktop: openbox with no key bindings
// (X11WindowManager.h), started before the suite's first case and ended after its last. A suite
// that starts its own window manager is built without this file (OWN_WINDOW_MANAGER).
#include "support/X11WindowManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Whether openbox frames a window mapped now. It owns the window manager selection a moment
// before its start is over, and a window asked to map in that moment stays unmapped for good (no
// frame, no Expose): a suite's first window would never show. So a probe window is mapped, again
// while no frame has taken it, until one does.
bool framesNewWindows() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const auto framed = [&] {
        auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, probe), nullptr);
        const bool inFrame = tree && tree->parent != screen->root;
        std::free(tree);
        return inFrame;
    };
    bool inFrame = false;
    for (int attempt = 0; attempt < 20 && !inFrame; ++attempt) {
        xcb_unmap_window(connection, probe);
        xcb_map_window(connection, probe);
        xcb_flush(connection);
        inFrame = penwick::test::waitUntil(framed, 1000);
    }
    xcb_destroy_window(connection, probe);
    xcb_disconnect(connection);
    return inFrame;
}

class SuiteWindowManager final : public ::testing::Environment {
public:
    void SetUp() override {
        m_windowManager = std::make_unique<penwick::test::WindowManager>();
        ASSERT_TRUE(m_windowManager->isRunning())
            << "openbox did not start: " << m_windowManager->output().toStdString();
        ASSERT_TRUE(framesNewWindows())
            << "openbox frames no window: " << m_windowManager->output().toStdString();
    }
    void TearDown() override { m_windowManager.reset(); }

private:
    std::unique_ptr<penwick::test::WindowManager> m_windowManager;
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new SuiteWindowManager);

} // namespace
