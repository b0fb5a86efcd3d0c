#include "foundation/FileProblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace penwick {

namespace {

// The nearest folder of `path` that exists (its own, or one above).
QString existingFolderOf(const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    while (!folder.isEmpty() && !QFileInfo::exists(folder) && folder != QLatin1String("/"))
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

// A file where one of the folders of `path` should be, if any.
QString fileInTheWayOf(const QString& path) {
    QString at = QFileInfo(path).absolutePath();
    QString found;
    while (!at.isEmpty() && at != QLatin1String("/")) {
        const QFileInfo info(at);
        if (info.exists() && !info.isDir())
            found = at;
        at = info.absolutePath();
    }
    return found;
}

} // namespace

FileProblem FileProblem::ofWrite(const QString& path, int error, const QString& detail) {
    FileProblem problem{Cause::other, path,
                        detail.isEmpty() && error ? QString::fromLocal8Bit(std::strerror(error))
                                                  : detail};
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        problem.cause = Cause::diskFull;
        return problem;
    case EROFS:
        problem.cause = Cause::readOnlyDisk;
        return problem;
    case EACCES:
    case EPERM:
        problem.cause = Cause::notWritable;
        problem.path = existingFolderOf(path);
        return problem;
    case EISDIR:
        problem.cause = Cause::folderInTheWay;
        return problem;
    case ENOTDIR:
        problem.cause = Cause::fileInTheWay;
        problem.path = fileInTheWayOf(path);
        if (problem.path.isEmpty())
            problem.path = path;
        return problem;
    default:
        break;
    }
    // Looked at where the error does not say.
    if (QFileInfo(path).isDir()) {
        problem.cause = Cause::folderInTheWay;
        return problem;
    }
    if (const QString file = fileInTheWayOf(path); !file.isEmpty()) {
        problem.cause = Cause::fileInTheWay;
        problem.path = file;
        return problem;
    }
    const QString folder = existingFolderOf(path);
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY) {
            problem.cause = Cause::readOnlyDisk;
            return problem;
        }
        if (disk.f_bavail == 0 || (disk.f_files > 0 && disk.f_favail == 0)) {
            problem.cause = Cause::diskFull;
            return problem;
        }
    }
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        problem.cause = Cause::notWritable;
        problem.path = folder;
    }
    return problem;
}

QString FileProblem::sentence() const {
    const QString where = QDir::toNativeSeparators(path);
    switch (cause) {
    case Cause::diskFull:
        return QStringLiteral("The disk is full. Free some space on it.");
    case Cause::readOnlyDisk:
        return QStringLiteral("The disk holding %1 is read-only. Make it writable.").arg(where);
    case Cause::notWritable:
        return QStringLiteral("%1 cannot be written to. Check that it is yours and writable "
                              "(ls -ld shows who owns it).")
            .arg(where);
    case Cause::folderInTheWay:
        return QStringLiteral("A folder stands where the file %1 should be. Move the folder away.")
            .arg(where);
    case Cause::fileInTheWay:
        return QStringLiteral("A file stands where the folder %1 should be. Move the file away.")
            .arg(where);
    case Cause::damaged:
        return QStringLiteral("%1 is damaged.").arg(where);
    case Cause::other:
        break;
    }
    return QStringLiteral("%1 could not be written: %2.")
        .arg(where, detail.isEmpty() ? QStringLiteral("an unknown error") : detail);
}

} // namespace penwick
