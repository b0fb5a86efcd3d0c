#include "foundation/ResidentMemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <malloc.h>
#include <sys/mman.h>

namespace penwick::ResidentMemory {

namespace {

struct Mapping {
    quintptr start = 0;
    quintptr end = 0;
    QByteArray permissions;
    QString path;
    qint64 residentKB = 0;
    qint64 anonymousKB = 0;
};

QByteArray readProc(const char* name) {
    QFile file(QString::fromLatin1(name));
    // /proc files report no size: read to the end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "start-end perms offset dev inode   path": the path holds spaces of its own.
bool parseHeader(const QByteArray& line, Mapping& mapping) {
    const qsizetype dash = line.indexOf('-');
    const qsizetype space = line.indexOf(' ');
    if (dash <= 0 || space < dash) {
        return false;
    }
    bool startOk = false;
    bool endOk = false;
    mapping.start = quintptr(line.left(dash).toULongLong(&startOk, 16));
    mapping.end = quintptr(line.mid(dash + 1, space - dash - 1).toULongLong(&endOk, 16));
    if (!startOk || !endOk) {
        return false;
    }
    mapping.permissions = line.mid(space + 1, 4);
    // Past the four fields after the range.
    qsizetype at = space;
    for (int field = 0; field < 4 && at >= 0; ++field) {
        at = line.indexOf(' ', at + 1);
    }
    mapping.path = at < 0 ? QString() : QString::fromUtf8(line.mid(at).trimmed());
    mapping.residentKB = 0;
    mapping.anonymousKB = 0;
    return true;
}

qint64 kilobytes(const QByteArray& line) {
    return line.mid(line.indexOf(':') + 1).trimmed().split(' ').constFirst().toLongLong();
}

QList<Mapping> mappings() {
    QList<Mapping> out;
    Mapping current;
    bool open = false;
    for (const QByteArray& line : readProc("/proc/self/smaps").split('\n')) {
        Mapping next;
        if (!line.isEmpty() && line.indexOf(':') > line.indexOf(' ') && parseHeader(line, next)) {
            if (open) {
                out.append(current);
            }
            current = next;
            open = true;
        } else if (open && line.startsWith("Rss:")) {
            current.residentKB = kilobytes(line);
        } else if (open && line.startsWith("Anonymous:")) {
            current.anonymousKB = kilobytes(line);
        }
    }
    if (open) {
        out.append(current);
    }
    return out;
}

// A mapping whose pages all equal the file's: nothing the process wrote is lost by dropping it.
bool unwritten(const Mapping& mapping) {
    return mapping.permissions.size() == 4 && mapping.permissions[1] != 'w' &&
           mapping.anonymousKB == 0;
}

} // namespace

QSet<QString> mappedFiles() {
    QSet<QString> files;
    for (const QByteArray& line : readProc("/proc/self/maps").split('\n')) {
        Mapping mapping;
        if (parseHeader(line, mapping) && mapping.path.startsWith(QLatin1Char('/'))) {
            files.insert(mapping.path);
        }
    }
    return files;
}

void trimHeap() {
    ::malloc_trim(0);
}

qint64 dropUnwrittenPages(const QSet<QString>& files) {
    qint64 dropped = 0;
    for (const Mapping& mapping : mappings()) {
        if (mapping.residentKB == 0 || !files.contains(mapping.path) || !unwritten(mapping)) {
            continue;
        }
        if (::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start,
                      MADV_DONTNEED) == 0) {
            dropped += mapping.residentKB * 1024;
        }
    }
    return dropped;
}

qint64 releaseIdlePages() {
    const qint64 dropped = dropUnwrittenPages(mappedFiles());
    trimHeap();
    return dropped;
}

MappedSince::MappedSince() : m_before(mappedFiles()) {}

qint64 MappedSince::release() const {
    const qint64 dropped = dropUnwrittenPages(mappedFiles() - m_before);
    trimHeap();
    return dropped;
}

} // namespace penwick::ResidentMemory
