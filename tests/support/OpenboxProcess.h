#pragma once

// The openbox process under the X11 suites' window managers (X11WindowManager.h, StockOpenbox.h).

#include "support/X11TestUtil.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/types.h>

namespace penwick::test {

// Openbox started for a test with the given arguments, ready once `ready` holds (or it ended),
// and ended by its process id. Its own config home, so no user's openbox settings stand in.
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
                  m_process.state() == QProcess::Running;
    }
    QString homeFile(const QString& name) const { return m_home.filePath(name); }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace penwick::test
