#pragma once

// A window manager for the helper panel's tests on a real X server: openbox with no key bindings
// (so the hotkey and every typed key reach the programs) and click-to-focus, started once for a
// suite and ended by its process id.

#include "platform/windows/X11FrontmostApplication.h"
#include "support/X11TestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/types.h>

namespace penwick::test {

class WindowManager {
public:
    // `applications`: openbox's per-window rules, e.g. a forced position.
    explicit WindowManager(const QByteArray& applications = {}) {
        const QString config = m_dir.filePath(QStringLiteral("rc.xml"));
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
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--config-file"), config});
        m_process.waitForStarted(10000);
        // Running once it owns the window manager selection and keeps _NET_ACTIVE_WINDOW.
        X11FrontmostApplication windows;
        m_ready = waitUntil([&] { return windows.hasWindowManager(); });
    }
    ~WindowManager() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }
    bool isRunning() const { return m_ready && m_process.state() == QProcess::Running; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace penwick::test
