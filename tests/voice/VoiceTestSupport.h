#pragma once

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>

namespace penwick::test {

// Points the system's temporary directory at a fresh folder for the life of the object, so a
// test can see every scratch file an operation leaves behind.
class ScratchTempDir {
public:
    ScratchTempDir() : m_previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_dir.path().toUtf8()); }
    ~ScratchTempDir() {
        if (m_previous.isEmpty()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", m_previous);
        }
    }
    // Every file and folder left in it, at any depth.
    QStringList leftovers() const {
        QStringList out;
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            out.append(it.next());
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace penwick::test
