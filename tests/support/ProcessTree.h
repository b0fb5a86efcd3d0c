#pragma once

#include <QDir>
#include <QFile>
#include <QList>

namespace penwick::test {

// `root` and every process descended from it, read from /proc.
inline QList<qint64> processTree(qint64 root) {
    QList<qint64> tree{root};
    // Over as many passes as the tree is deep.
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number || tree.contains(pid))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // The parent is the second field after the command, which may hold spaces.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && tree.contains(fields[1].toLongLong())) {
                tree.append(pid);
                grew = true;
            }
        }
    }
    return tree;
}

// Whether process `pid` runs Qt WebEngine's helper program.
inline bool isWebEngineProcess(qint64 pid) {
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return command.open(QIODevice::ReadOnly) && command.readAll().contains("QtWebEngineProcess");
}

// How many of `root` and its descendants run the web engine's helper program.
inline int webEngineProcesses(qint64 root) {
    int found = 0;
    for (const qint64 pid : processTree(root))
        found += isWebEngineProcess(pid) ? 1 : 0;
    return found;
}

} // namespace penwick::test
