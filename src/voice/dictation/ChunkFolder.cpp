#include "voice/dictation/ChunkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace penwick {

ChunkFolder::ChunkFolder(QString path) : m_path(std::move(path)) {
    if (m_path.isEmpty())
        m_path = QDir::tempPath() + QStringLiteral("/penwick-transcribe-chunks-") +
                 QString::number(::getuid());
}

std::optional<QString> ChunkFolder::prepare() const {
    const QByteArray native = QFile::encodeName(m_path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return std::nullopt;
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return std::nullopt;
    return m_path;
}

QString ChunkFolder::fileName(const QString& sessionId, int index) {
    return QStringLiteral("chunk-") + sessionId + u'-' + QString::number(index) +
           QStringLiteral(".m4a");
}

bool ChunkFolder::isChunkFile(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^chunk-[0-9A-Fa-f-]{36}-[0-9]+\\.m4a$"));
    return pattern.match(name).hasMatch();
}

QStringList ChunkFolder::removeStaleChunks(const QDateTime& olderThan) const {
    QStringList removed;
    struct stat info {};
    if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return removed;
    const QDir dir(m_path);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isChunkFile(file.fileName()) && file.lastModified() < olderThan &&
            QFile::remove(file.filePath()))
            removed.append(file.fileName());
    }
    removeIfEmpty();
    return removed;
}

void ChunkFolder::removeIfEmpty() const {
    QDir dir(m_path);
    if (dir.exists() &&
        dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        dir.rmdir(m_path);
}

} // namespace penwick
