#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace penwick {

// A folder of its own (mode 0700) under the system's temporary directory for one recording's or
// operation's scratch files; it is removed with everything in it when the object goes, on success
// and on failure alike. `prefix` names it for anyone looking at /tmp. It holds a lock file for as
// long as it lives, so that a later start can tell the leftovers of a Penwick that ended without
// cleaning up (killed, crashed) from the folders of one that still runs.
class PrivateFolder {
public:
    explicit PrivateFolder(const QString& prefix, const QString& parent = {});
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Throws Error when the folder cannot be made.
    const QString& path() const { return m_path; }
    // A path in the folder: `prefix` + a fresh UUID + `suffix`.
    QString newFile(const QString& prefix, const QString& suffix) const;

    // The prefixes of Penwick's scratch folders: recordings, upload conversions, silence trims.
    static const QStringList& prefixes();
    // Removes this user's scratch folders under `parent` (the temporary directory when empty)
    // that no running program holds: those whose lock names a process that has ended, and those
    // of earlier versions without a lock whose newest entry is older than a day. Never another
    // user's, a link, or a folder a running Penwick holds. Returns the paths removed.
    static QStringList removeStaleLeftovers(const QString& parent = {},
                                            const QDateTime& now = QDateTime::currentDateTime());

    static constexpr const char* kLockName = ".penwick-lock";

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};

} // namespace penwick
