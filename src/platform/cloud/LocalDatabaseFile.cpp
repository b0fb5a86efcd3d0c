#include "platform/cloud/LocalDatabaseFile.h"

#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace penwick {

std::unique_ptr<SqliteDatabase> openLocalDatabase(const QString& path) {
    if (!path.isEmpty()) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo::exists(folder)) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        }
    }
    auto db = std::make_unique<SqliteDatabase>(path);
    if (!path.isEmpty()) {
        // The database tightens a file left open to others; where it could not, nothing is
        // stored in it.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther;
        if (QFile::permissions(path) & others) {
            throw StoreError(StoreError::OpenFailed,
                             QStringLiteral("cannot make %1 private").arg(path));
        }
        db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    db->exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    return db;
}

} // namespace penwick
