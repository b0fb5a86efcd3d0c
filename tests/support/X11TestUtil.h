#pragma once

// Helpers for tests that drive a real window under Xvfb: real input arrives through the X server,
// so these turn the event loop while they wait instead of sleeping.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <xcb/xcb.h>

namespace penwick::test {

// Runs the event loop until `done` or the deadline; returns whether `done` came true. A
// condition seen true counts: asked once more, it could be false for a moment (the active
// window while the focus moves) and end the wait as failed long before its deadline.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs xdotool, keeping the event loop turning while it types so the window receives every key.
inline int xdotool(const QStringList& arguments, int timeoutMs = 30000) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    return process.exitCode();
}

// The client window the X server sends keys to, as xdotool names it; 0 while the focus is on no
// client window (the root, or nothing after the focused window went away).
inline quint32 focusedWindow() {
    QProcess focus;
    focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    waitUntil([&] { return focus.state() == QProcess::NotRunning; });
    if (focus.exitStatus() != QProcess::NormalExit || focus.exitCode() != 0)
        return 0;
    return QString::fromUtf8(focus.readAllStandardOutput()).trimmed().toUInt();
}

// The first mapped window whose WM_CLASS instance is `className`, waiting until one shows; 0 if
// none does. A window that exists but is not mapped yet cannot take the focus, so only visible
// ones count.
inline quint32 visibleWindowOfClass(const QString& className, int timeoutMs = 10000) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"),
                  QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), className});
    waitUntil([&] { return search.state() == QProcess::NotRunning; }, timeoutMs);
    return QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0).toUInt();
}

// The server's modifier and lock state (XCB_MOD_MASK_*), as the pointer reports it; the locks are
// server state shared by every test.
inline quint16 pointerModifiers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* pointer = xcb_query_pointer_reply(
        connection,
        xcb_query_pointer(connection,
                          xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
        nullptr);
    const quint16 state = pointer ? pointer->mask : 0;
    std::free(pointer);
    xcb_disconnect(connection);
    return state;
}

inline bool capsLockOn() {
    return pointerModifiers() & XCB_MOD_MASK_LOCK;
}

} // namespace penwick::test
