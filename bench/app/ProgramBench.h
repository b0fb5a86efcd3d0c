#pragma once

// What the benches that time the real program share: a user's own folders (as a returning
// user's are) and the median of a run's figures.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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

} // namespace penwick::bench
