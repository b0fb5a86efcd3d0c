#pragma once

// Window managers for tests on a real X server: openbox started for a test or once for a suite
// and ended by its process id, with no key bindings (WindowManager) or as a desktop ships it
// (StockOpenbox.h); and where to click a widget once its window is at rest.

#include "platform/windows/X11FrontmostApplication.h"
#include "support/OpenboxProcess.h"
#include "support/X11TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <xcb/xcb.h>

namespace penwick::test {

// Openbox with no key bindings (so the hotkey and every typed key reach the programs) and
// click-to-focus.
class WindowManager final : public OpenboxProcess {
public:
    // `applications`: openbox's per-window rules, e.g. a forced position.
    explicit WindowManager(const QByteArray& applications = {}) {
        const QString config = homeFile(QStringLiteral("rc.xml"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
)");
            file.write(applications);
            file.write("</openbox_config>\n");
            file.close();
        }
        // Running once it owns the window manager selection and keeps _NET_ACTIVE_WINDOW.
        X11FrontmostApplication windows;
        start({QStringLiteral("--config-file"), config},
              [&] { return windows.hasWindowManager(); });
    }
};

// A suite whose cases share one window manager, started before its first case and ended after
// its last. A suite with window rules of its own starts it in its own SetUpTestSuite. `Base` is
// the suite's own fixture base, if it has one.
template <typename Base = ::testing::Test> class WindowManagedSuite : public Base {
protected:
    static void SetUpTestSuite() { startWindowManager(); }
    static void TearDownTestSuite() { s_windowManager.reset(); }
    // `applications`: as for WindowManager.
    static void startWindowManager(const QByteArray& applications = {}) {
        s_windowManager = std::make_unique<WindowManager>(applications);
    }
    static WindowManager& windowManager() { return *s_windowManager; }

private:
    static inline std::unique_ptr<WindowManager> s_windowManager;
};

// Where the X server has `window` (its inside, without a window manager's frame).
inline QRect serverGeometry(quint32 window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* at = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    auto* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const QRect rect =
        at && size ? QRect(at->dst_x, at->dst_y, size->width, size->height) : QRect();
    std::free(at);
    std::free(size);
    xcb_disconnect(connection);
    return rect;
}

// The place on screen a click on `widget` reaches it, once its window is at rest: faded in,
// where and as large as the X server has it, the widget inside it, and neither moved since the
// previous look (a layout that was still to run would have moved them). A panel is shown before
// its content's layout has grown it, so a place read at once can lie outside the window.
// Empty, with `why` saying what was still moving, when the deadline passes first.
inline std::optional<QPoint> settledCentre(QWidget* target, QString* why = nullptr,
                                           int timeoutMs = 10000) {
    const QPointer<QWidget> widget(target);
    QRect lastRect;
    QRect lastWindow;
    QElapsedTimer timer;
    timer.start();
    while (true) {
        QString state = QStringLiteral("the widget is gone or hidden");
        if (widget && widget->isVisible()) {
            QWidget* window = widget->window();
            const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            const QRect onServer = serverGeometry(quint32(window->winId()));
            state = QStringLiteral("widget at %1,%2 %3x%4; window %5,%6 %7x%8, on the server "
                                   "%9,%10 %11x%12, opacity %13")
                        .arg(rect.x())
                        .arg(rect.y())
                        .arg(rect.width())
                        .arg(rect.height())
                        .arg(window->x())
                        .arg(window->y())
                        .arg(window->width())
                        .arg(window->height())
                        .arg(onServer.x())
                        .arg(onServer.y())
                        .arg(onServer.width())
                        .arg(onServer.height())
                        .arg(window->windowOpacity());
            const bool atRest = window->windowOpacity() >= 1.0 && onServer == window->geometry() &&
                                onServer.contains(rect);
            if (atRest && rect == lastRect && onServer == lastWindow)
                return rect.center();
            lastRect = rect;
            lastWindow = onServer;
        }
        if (timer.elapsed() >= timeoutMs) {
            if (why)
                *why = state;
            return std::nullopt;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace penwick::test
