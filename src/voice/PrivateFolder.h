#pragma once

#include <QString>
#include <QTemporaryDir>

namespace penwick {

// A folder of its own (mode 0700) under the system's temporary directory for one operation's
// scratch files; it is removed with everything in it when the object goes, on success and on
// failure alike. `prefix` names it for anyone looking at /tmp.
class PrivateFolder {
public:
    explicit PrivateFolder(const QString& prefix);
    // Throws Error when the folder cannot be made.
    const QString& path() const { return m_path; }
    // A path in the folder: `prefix` + a fresh UUID + `suffix`.
    QString newFile(const QString& prefix, const QString& suffix) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace penwick
