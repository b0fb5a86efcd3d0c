#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace penwick {

// The folder of the transcribe tool's chunk files: "penwick-transcribe-chunks-<uid>" in the
// system's temporary directory, of this user alone (mode 0700). A folder of that name that is not
// a real folder owned by this user (a link, another user's) is never used: chunks then stay in
// memory only. Only the tool's own chunk files ("chunk-*.m4a") are ever removed from it. The
// program keeps its chunks in a folder of the running process's own (see PrivateFolder).
class ChunkFolder {
public:
    // `path` empty: the per-user folder in the temporary directory.
    explicit ChunkFolder(QString path = {});

    // Creates the folder when missing and checks it; nothing when it cannot be used.
    std::optional<QString> prepare() const;
    // Removes the tool's chunk files last changed before `olderThan` (left by a run that ended
    // without cleaning up: earlier versions kept every run's chunks in the per-user folder), then
    // the folder when it holds nothing; returns the names removed.
    QStringList removeStaleChunks(const QDateTime& olderThan) const;
    // Removes the folder when it holds nothing.
    void removeIfEmpty() const;

    const QString& path() const { return m_path; }
    static QString fileName(const QString& sessionId, int index);
    static bool isChunkFile(const QString& name);

private:
    QString m_path;
};

} // namespace penwick
