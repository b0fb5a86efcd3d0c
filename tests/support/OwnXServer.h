#pragma once

#include "support/X11TestUtil.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace penwick::test {

// An X server of the test's own (Xvfb, on a display number it picks itself), for what the
// suite's server cannot show: a server without an extension, or a display whose server is gone.
class OwnXServer {
public:
    // Starts Xvfb with `arguments` added (say, {"-extension", "XTEST"}) and waits until it is up.
    explicit OwnXServer(const QStringList& arguments = {}) {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"),
                       QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                   QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                   QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("320x240x24")} +
                           arguments);
        // The display number is written once the server accepts connections.
        waitUntil(
            [&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; });
        if (m_server.canReadLine())
            m_display = ':' + m_server.readLine().trimmed();
    }
    ~OwnXServer() { stop(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // ":N"; empty when the server did not start.
    QByteArray display() const { return m_display; }

    // Ends the server: its display is then one that nothing answers on.
    void stop() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

private:
    QProcess m_server;
    QByteArray m_display;
};

} // namespace penwick::test
