// The frontmost application of a real X server: another program's window (the text field
// helper, and xterm as a terminal) given the focus.
#include "platform/windows/X11FrontmostApplication.h"

#include "support/CrossAppTestUtil.h"

#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;

namespace {

TEST(X11FrontmostApplication, NamesTheProgramOfTheFocusedWindow) {
    X11FrontmostApplication windows;
    ASSERT_TRUE(windows.isConnected());

    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NE(helper.windowId(), 0u);
    ASSERT_TRUE(test::bringToFront(windows, quint32(helper.windowId()), helper.processId()));
    auto front = windows.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->wmClass, "penwick-text-field-helper");
    EXPECT_FALSE(KnownApplications::isTerminal(*front));
    EXPECT_EQ(front->applicationId(), "penwick-text-field-helper");

    OtherApplication terminal("xterm", {"-name", "pwterm"}, {}, false);
    const quint32 xterm = test::visibleWindowOfClass("pwterm");
    ASSERT_NE(xterm, 0u);
    ASSERT_TRUE(test::bringToFront(windows, xterm));
    front = windows.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->wmInstance, "pwterm");
    EXPECT_EQ(front->wmClass, "XTerm");
    EXPECT_EQ(front->windowId, xterm);
    EXPECT_TRUE(KnownApplications::isTerminal(*front));
}

// Activating a window that has gone (or never was) is an error the server reports on this
// connection; it must not end the program, nor the connection.
TEST(X11FrontmostApplication, AWindowGoneMeanwhileIsNoFatalError) {
    X11FrontmostApplication windows;
    ASSERT_TRUE(windows.isConnected());
    const quint32 gone = 0x3fffff0;
    windows.activate(gone);
    windows.activateOwnWindow(gone);
    EXPECT_TRUE(windows.isConnected());
    QWidget own;
    own.show();
    ASSERT_TRUE(
        test::waitUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }));
    EXPECT_TRUE(test::bringToFront(windows, quint32(own.winId())));
}

} // namespace
