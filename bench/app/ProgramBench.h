#pragma once

// What the benches that time the real program share: a user's own folders (as a returning
// user's are) and the median of a run's figures.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>

namespace penwick::bench {

// The session's environment, with the program's folders under `home` and the X display.
inline QProcessEnvironment userEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"data", "config", "cache", "run"})
        QDir(home).mkpath(QString::fromLatin1(name));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("PENWICK_TEST"));
    return environment;
}

inline QProcessEnvironment userEnvironment(const QTemporaryDir& home) {
    return userEnvironment(home.path());
}

// -1 for none.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return -1;
    return values.size() % 2 ? values[values.size() / 2]
                             : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
}

// Openbox as it ships, with the shortcuts a user added: each key (openbox's names, "C-A-j") runs
// its command. Ended with the bench.
class OpenboxWithShortcuts {
public:
    OpenboxWithShortcuts(const QProcessEnvironment& environment,
                         const QList<QPair<QByteArray, QString>>& shortcuts) {
        QFile stock(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        if (!stock.open(QIODevice::ReadOnly))
            return;
        QByteArray config = stock.readAll();
        const qsizetype end = config.indexOf("</keyboard>");
        if (end < 0)
            return;
        QByteArray bindings;
        for (const auto& [key, command] : shortcuts)
            bindings += "<keybind key=\"" + key + "\"><action name=\"Execute\"><command>" +
                        command.toUtf8() + "</command></action></keybind>\n";
        config.insert(end, bindings);
        QFile rc(m_home.filePath(QStringLiteral("rc.xml")));
        if (!rc.open(QIODevice::WriteOnly) || rc.write(config) != config.size())
            return;
        rc.close();
        QProcessEnvironment own = environment;
        own.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        m_process.setProcessEnvironment(own);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        const QString started = m_home.filePath(QStringLiteral("started"));
        m_process.start(QStringLiteral("openbox"),
                        {QStringLiteral("--config-file"), rc.fileName(),
                         QStringLiteral("--startup"), QStringLiteral("touch ") + started});
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(started) && clock.elapsed() < 15000 &&
               !m_process.waitForFinished(50)) {
        }
        m_ok = QFile::exists(started) && m_process.state() == QProcess::Running;
    }
    ~OpenboxWithShortcuts() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    bool ok() const { return m_ok; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    bool m_ok = false;
};

// Whether the program's log at `path` holds `line` `times` times, within `timeoutMs`.
inline bool waitForLog(const QString& path, const QByteArray& line, int times = 1,
                       int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QFile log(path);
        if (log.open(QIODevice::ReadOnly) && log.readAll().count(line) >= times)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace penwick::bench
