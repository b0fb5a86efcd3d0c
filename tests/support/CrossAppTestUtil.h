#pragma once

// Runs the text field helper (TextFieldHelper.cpp) or another X client as "the other
// application" of a cross-application test, and talks to it while the event loop turns.

#include "support/X11TestUtil.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace penwick::test {

class OtherApplication {
public:
    // Starts `program` with `arguments`; for the helper, waits for its "ready" line.
    OtherApplication(const QString& program, const QStringList& arguments,
                     const QStringList& extraEnvironment = {}, bool waitForReady = true) {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : extraEnvironment)
            environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
        m_process->setProcessEnvironment(environment);
        m_process->start(program, arguments);
        m_process->waitForStarted(10000);
        if (waitForReady) {
            const QString ready = readLine();
            if (ready.startsWith(QLatin1String("ready ")))
                m_windowId = ready.section(' ', 1).toULongLong();
        }
    }
    ~OtherApplication() {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->write("quit\n");
            if (!m_process->waitForFinished(3000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
        }
    }

    bool isRunning() const { return m_process->state() == QProcess::Running; }
    qint64 processId() const { return m_process->processId(); }
    quint64 windowId() const { return m_windowId; }

    // Sends one command and returns the answer line ("" when none came in time).
    QString ask(const QString& command) {
        m_process->write(command.toUtf8() + '\n');
        return readLine();
    }

    QString readLine(int timeoutMs = 10000) {
        waitUntil([&] { return m_process->canReadLine() || !isRunning(); }, timeoutMs);
        if (!m_process->canReadLine())
            return {};
        return QString::fromUtf8(m_process->readLine()).chopped(1);
    }

private:
    std::unique_ptr<QProcess> m_process;
    quint64 m_windowId = 0;
};

// Gives `windowId` the keyboard focus and waits until the frontmost application is the one behind
// it (the process, when given) and the X server sends keys to the window it names, asking again
// while it waits: on a busy machine the first request can come before the window is ready for
// it. The window manager's active window alone is not enough: a program started just after
// another quit can get the same window id, which the window manager still names as active
// before it has focused the new window, and keys typed then go elsewhere.
// `Windows` is a FrontmostApplicationSource; a template so that suites which never ask for the
// frontmost application need not link its library.
template <class Windows>
bool bringToFront(Windows& windows, quint32 windowId, qint64 processId = 0) {
    if (!windows.activate(windowId))
        return false;
    return waitUntil([&] {
        windows.activate(windowId);
        const auto front = windows.frontmost();
        return front && (processId ? front->processId == processId : front->windowId == windowId) &&
               focusedWindow() == front->windowId;
    });
}

} // namespace penwick::test
