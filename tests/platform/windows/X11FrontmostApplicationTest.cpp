// The frontmost application of a real X server: another program's window (the text field
// helper, and xterm as a terminal) given the focus.
#include "platform/windows/X11FrontmostApplication.h"

#include "support/CrossAppTestUtil.h"
#include "support/StockOpenbox.h"

#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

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

    // Asked again with the same window in front, and after another came to the front: the
    // answers read ahead for the window last in front are its own, or are not used.
    const auto again = windows.frontmost();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowId, xterm);
    EXPECT_EQ(again->wmClass, "XTerm");
    EXPECT_EQ(again->processId, front->processId);
    ASSERT_TRUE(test::bringToFront(windows, quint32(helper.windowId()), helper.processId()));
    front = windows.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->wmClass, "penwick-text-field-helper");
    EXPECT_EQ(front->processId, helper.processId());
}

// Windows of a client of the test's own: a top-level that names its program and a child (as a
// focus proxy is) that names nothing.
class OwnWindows {
public:
    OwnWindows() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OwnWindows() { xcb_disconnect(m_connection); }
    quint32 create(quint32 parent = 0) {
        const quint32 window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, parent ? parent : m_root, 0,
                          0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        return window;
    }
    quint32 atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(qstrlen(name)), name), nullptr);
        const quint32 value = reply->atom;
        std::free(reply);
        return value;
    }
    void set(quint32 window, quint32 property, quint32 type, const QByteArray& value) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            quint32(value.size()), value.constData());
    }
    void setCardinal(quint32 window, quint32 property, quint32 value) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property,
                            XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    void unset(quint32 window, quint32 property) {
        xcb_delete_property(m_connection, window, property);
    }
    // Every request sent has been handled.
    void sync() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    quint32 root() const { return m_root; }

private:
    xcb_connection_t* m_connection;
    quint32 m_root = 0;
};

TEST(X11FrontmostApplication, ReadsWhatTheWindowOrItsNearestNamedAncestorSays) {
    X11FrontmostApplication windows;
    ASSERT_TRUE(windows.isConnected());
    OwnWindows own;
    const quint32 top = own.create();
    const quint32 proxy = own.create(top);
    own.set(top, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, QByteArray("pwedit\0PwEdit\0", 14));
    own.setCardinal(top, own.atom("_NET_WM_PID"), 4242);
    const quint32 utf8 = own.atom("UTF8_STRING");
    own.set(top, own.atom("_KDE_NET_WM_DESKTOP_FILE"), utf8, "org.example.Edit");
    // This client is a Tk interpreter.
    const quint32 registry = own.atom("InterpRegistry");
    own.set(own.root(), registry, XCB_ATOM_STRING, QByteArray::number(top, 16) + " pwedit\n");
    own.sync();

    auto identity = windows.identityOf(proxy);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->windowId, top);
    EXPECT_EQ(identity->wmInstance, "pwedit");
    EXPECT_EQ(identity->wmClass, "PwEdit");
    EXPECT_EQ(identity->processId, 4242);
    EXPECT_EQ(identity->desktopFileId, "org.example.Edit");
    EXPECT_TRUE(identity->isTk);

    // The GTK id comes first where both are set; another client is no Tk interpreter.
    own.set(top, own.atom("_GTK_APPLICATION_ID"), utf8, "org.example.GtkEdit");
    OwnWindows other;
    const quint32 elsewhere = other.create();
    other.set(elsewhere, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, QByteArray("b\0B\0", 4));
    own.sync();
    other.sync();
    EXPECT_EQ(windows.identityOf(top)->desktopFileId, "org.example.GtkEdit");
    identity = windows.identityOf(elsewhere);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->wmClass, "B");
    EXPECT_EQ(identity->processId, 0);
    EXPECT_FALSE(identity->isTk);

    // Nothing on the way up names a program.
    own.unset(top, XCB_ATOM_WM_CLASS);
    own.unset(own.root(), registry);
    own.sync();
    EXPECT_EQ(windows.identityOf(proxy), std::nullopt);
    // And the connection is as good as ever: no reply was left behind.
    EXPECT_TRUE(windows.identityOf(elsewhere));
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

// The connection is made on a worker: a change of the active window that the window manager
// announces is reported from then on, though nobody has asked anything yet.
TEST(X11FrontmostApplication, ReportsAChangeOfTheActiveWindowBeforeAnythingIsAsked) {
    test::StockOpenbox openbox;
    ASSERT_TRUE(openbox.isRunning()) << openbox.output().toStdString();
    OtherApplication first(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    OtherApplication second(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_EQ(test::xdotool({"windowactivate", "--sync", QString::number(second.windowId())}), 0);

    X11FrontmostApplication windows;
    QSignalSpy changed(&windows, &FrontmostApplicationSource::frontmostChanged);
    ASSERT_EQ(test::xdotool({"windowactivate", "--sync", QString::number(first.windowId())}), 0);
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    const auto front = windows.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processId, first.processId());
}

} // namespace
