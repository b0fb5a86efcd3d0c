#include "settings/DataReset.h"

#include "platform/keychain/Keychain.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace penwick {

namespace {

bool namesPenwick(const QString& path) {
    return QFileInfo(path).fileName().contains(QLatin1String("penwick"), Qt::CaseInsensitive);
}

// Removes a folder or file; false when something of it is left.
bool removePath(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    if (info.isDir() && !info.isSymLink()) {
        return QDir(path).removeRecursively();
    }
    return QFile::remove(path);
}

// Removes `path` but for the paths in `keep` below it; false when something else is left.
bool removeExcept(const QString& path, const QStringList& keep) {
    const QString own = QDir::cleanPath(path);
    bool holdsKept = false;
    for (const QString& kept : keep) {
        const QString clean = QDir::cleanPath(kept);
        if (clean == own) {
            return true;
        }
        holdsKept = holdsKept || clean.startsWith(own + QLatin1Char('/'));
    }
    if (!holdsKept) {
        return removePath(path);
    }
    bool ok = true;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        ok = removeExcept(entry.absoluteFilePath(), keep) && ok;
    }
    return ok;
}

} // namespace

DataResetTargets DataResetTargets::standard() {
    DataResetTargets targets;
    for (const auto location :
         {QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation,
          QStandardPaths::GenericCacheLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        if (!base.isEmpty()) {
            targets.folders.append(QDir(base).filePath(QStringLiteral("Penwick")));
        }
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) {
        targets.keep.append(QDir(data).filePath(QStringLiteral("Penwick/cloud")));
    }
    // Qt's own per-application folders (named after the application, "Penwick").
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation,
                                QStandardPaths::CacheLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && !targets.folders.contains(path)) {
            targets.folders.append(path);
        }
    }
    targets.tempDir = QDir::tempPath();
    targets.tempPatterns = {QStringLiteral("penwick-*"), QStringLiteral("Penwick-*")};
    targets.keychainService = QStringLiteral("com.vantu.penwick");
    return targets;
}

Task<QStringList> eraseLocalData(DataResetTargets targets, Keychain& keychain) {
    QStringList kept;
    for (const QString& folder : targets.folders) {
        if (!namesPenwick(folder)) {
            continue;
        }
        if (!removeExcept(folder, targets.keep)) {
            kept.append(QStringLiteral("The folder %1 could not be removed completely.")
                            .arg(QDir::toNativeSeparators(folder)));
        }
    }
    if (!targets.tempDir.isEmpty() && !targets.tempPatterns.isEmpty()) {
        const QFileInfoList entries =
            QDir(targets.tempDir)
                .entryInfoList(targets.tempPatterns, QDir::AllEntries | QDir::Hidden |
                                                         QDir::NoDotAndDotDot | QDir::System);
        for (const QFileInfo& entry : entries) {
            // The temporary folder is shared: only what this user made goes.
            if (entry.ownerId() != uint(::getuid())) {
                continue;
            }
            if (!removePath(entry.absoluteFilePath())) {
                kept.append(QStringLiteral("The temporary item %1 could not be removed.")
                                .arg(QDir::toNativeSeparators(entry.absoluteFilePath())));
            }
        }
    }
    if (!targets.keychainService.isEmpty()) {
        KeychainResult removed = co_await keychain.removeAll(targets.keychainService);
        if (!removed.ok()) {
            // An item removed by its owner while the pass ran (the sign-out before a reset drops
            // its session at the same time) counts as not removed, though it is gone: a second
            // pass names only what really stays.
            removed = co_await keychain.removeAll(targets.keychainService);
        }
        if (!removed.ok()) {
            kept.append(QStringLiteral("Some keyring items were kept: %1")
                            .arg(removed.message.isEmpty() ? keychainstatus::name(removed.status)
                                                           : removed.message));
        }
    }
    co_return kept;
}

} // namespace penwick
