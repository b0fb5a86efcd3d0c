#pragma once

// The openbox process under the X11 suites' window managers (X11WindowManager.h, StockOpenbox.h).

#include "support/X11TestUtil.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/types.h>
#include <xcb/xcb.h>

namespace penwick::test {

// Openbox started for a test with the given arguments, ready once `ready` holds (or it ended)
// and it frames a new window, and ended by its process id. Its own config home, so no user's
// openbox settings stand in.
class OpenboxProcess {
public:
    OpenboxProcess(const OpenboxProcess&) = delete;
    OpenboxProcess& operator=(const OpenboxProcess&) = delete;
    ~OpenboxProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }

    bool isRunning() const { return m_ready && m_process.state() == QProcess::Running; }
    // What openbox printed, for a failure message.
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

protected:
    OpenboxProcess() = default;
    void start(const QStringList& arguments, const std::function<bool()>& ready,
               int timeoutMs = 10000) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("openbox"), arguments);
        m_process.waitForStarted(10000);
        m_ready = waitUntil([&] { return m_process.state() != QProcess::Running || ready(); },
                            timeoutMs) &&
                  m_process.state() == QProcess::Running && framesNewWindows();
    }
    QString homeFile(const QString& name) const { return m_home.filePath(name); }

private:
    // Whether openbox frames a window mapped now. It owns the window manager selection a moment
    // before its start is over, and a window asked to map in that moment stays unmapped for good
    // (no frame, no Expose): a suite's first window would never show. So a probe window is mapped,
    // again while no frame has taken it, until one does.
    static bool framesNewWindows() {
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
            auto* tree =
                xcb_query_tree_reply(connection, xcb_query_tree(connection, probe), nullptr);
            const bool inFrame = tree && tree->parent != screen->root;
            std::free(tree);
            return inFrame;
        };
        bool inFrame = false;
        for (int attempt = 0; attempt < 20 && !inFrame; ++attempt) {
            xcb_unmap_window(connection, probe);
            xcb_map_window(connection, probe);
            xcb_flush(connection);
            inFrame = waitUntil(framed, 1000);
        }
        xcb_destroy_window(connection, probe);
        xcb_disconnect(connection);
        return inFrame;
    }

    QTemporaryDir m_home;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace penwick::test
