// The frontmost application of a real X server: another program's window (the text field
// helper, and xterm as a terminal) given the focus.
#include "platform/windows/X11FrontmostApplication.h"

#include "support/CrossAppTestUtil.h"

#include <QProcess>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;

namespace {

quint32 windowOf(const QString& className) {
    QProcess search;
    search.start("xdotool", {"search", "--sync", "--classname", className});
    waitUntil([&] { return search.state() == QProcess::NotRunning; });
    return QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0).toUInt();
}

TEST(X11FrontmostApplication, NamesTheProgramOfTheFocusedWindow) {
    X11FrontmostApplication windows;
    ASSERT_TRUE(windows.isConnected());

    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NE(helper.windowId(), 0u);
    ASSERT_TRUE(windows.activate(quint32(helper.windowId())));
    std::optional<ApplicationIdentity> front;
    ASSERT_TRUE(waitUntil([&] {
        front = windows.frontmost();
        return front && front->processId == helper.processId();
    }));
    EXPECT_EQ(front->wmClass, "penwick-text-field-helper");
    EXPECT_FALSE(KnownApplications::isTerminal(*front));
    EXPECT_EQ(front->applicationId(), "penwick-text-field-helper");

    OtherApplication terminal("xterm", {"-name", "pwterm"}, {}, false);
    const quint32 xterm = windowOf("pwterm");
    ASSERT_NE(xterm, 0u);
    ASSERT_TRUE(windows.activate(xterm));
    ASSERT_TRUE(waitUntil([&] {
        front = windows.frontmost();
        return front && front->wmInstance == "pwterm";
    }));
    EXPECT_EQ(front->wmClass, "XTerm");
    EXPECT_EQ(front->windowId, xterm);
    EXPECT_TRUE(KnownApplications::isTerminal(*front));
}

} // namespace
