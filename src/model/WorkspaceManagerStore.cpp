// Where the library lives and how it is opened.

#include "model/WorkspaceManager.h"

#include "foundation/FileProblem.h"

#include "logging/Log.h"
#include "model/Invitation.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"
#include "model/Style.h"
#include "model/StyleChannelConnection.h"
#include "model/StyleEmbedding.h"
#include "model/StyleSample.h"
#include "model/Team.h"
#include "model/TeamMember.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/TemplateEmbedding.h"
#include "model/TemplateTranslation.h"
#include "model/TemplateVersion.h"
#include "model/UserProfile.h"
#include "platform/store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace penwick {

const std::vector<const EntityDescription*>& WorkspaceManager::persistentModelTypes() {
    static const std::vector<const EntityDescription*> types{
        &UserProfile::entityDescription(),
        &Organization::entityDescription(),
        &OrganizationMember::entityDescription(),
        &Team::entityDescription(),
        &TeamMember::entityDescription(),
        &Invitation::entityDescription(),
        &TemplateCategory::entityDescription(),
        &Template::entityDescription(),
        &TemplateVersion::entityDescription(),
        &TemplateTranslation::entityDescription(),
        &TemplateEmbedding::entityDescription(),
        &Style::entityDescription(),
        &StyleChannelConnection::entityDescription(),
        &StyleSample::entityDescription(),
        &StyleEmbedding::entityDescription(),
    };
    return types;
}

Schema WorkspaceManager::modelSchema() {
    return Schema(persistentModelTypes(), SchemaVersion{1, 0, 0});
}

QString WorkspaceManager::storeDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        base = QDir::tempPath();
    }
    const QString directory = QDir(base).filePath(QStringLiteral("Penwick"));
    // The folder holds the library and the account files: it is the owner's alone, also when an
    // earlier version made it readable by others. A failure shows when the store file cannot be
    // opened, which falls back to memory.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    if (!QFileInfo(directory).isDir()) {
        QDir().mkpath(base);
        QDir().mkdir(directory, ownerOnly);
    } else if (QFile::permissions(directory) & others) {
        QFile::setPermissions(directory, ownerOnly);
    }
    return directory;
}

QString WorkspaceManager::storeFilePath() {
    return QDir(storeDirectory()).filePath(QStringLiteral("penwick.store"));
}

OpenedStore WorkspaceManager::makeModelContainer(const QString& path) {
    std::optional<StoreOpenProblem> problem;
    try {
        return {std::make_unique<ModelContainer>(modelSchema(), ModelConfiguration::file(path)),
                false, std::nullopt};
    } catch (const StoreError& error) {
        Log::fault(Log::Category::app,
                   QStringLiteral("ModelContainer creation failed — falling back to in-memory. "
                                  "User data is preserved on disk."),
                   error,
                   {{QStringLiteral("dbPath"), path}, {QStringLiteral("error"), error.detail()}});
        problem = StoreOpenProblem{StoreOpenProblem::kindOf(error), path, error.detail()};
    }
    try {
        return {std::make_unique<ModelContainer>(modelSchema(), ModelConfiguration::inMemory()),
                true, std::move(problem)};
    } catch (const StoreError& error) {
        // Only a schema the engine rejects gets here: a programming error.
        qFatal("In-memory store could not be created: %s", qPrintable(error.detail()));
    }
}

std::optional<QString> WorkspaceManager::setAsideDamagedStore(const QString& path,
                                                              const QDateTime& now) {
    // The journal files go first and the main file last: a write-ahead log left beside a new,
    // empty library would be played into it.
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-shm"),
                                      QStringLiteral("-wal"), QString()};
    const QString base =
        path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    const auto taken = [](const QString& candidate) {
        return std::any_of(suffixes.begin(), suffixes.end(), [&candidate](const QString& suffix) {
            return QFileInfo::exists(candidate + suffix);
        });
    };
    for (int n = 2; taken(aside); ++n) {
        aside = base + u'-' + QString::number(n);
    }
    QStringList moved;
    for (const QString& suffix : suffixes) {
        if (!QFileInfo::exists(path + suffix)) {
            continue;
        }
        // A rename never replaces an existing file.
        if (!QFile::rename(path + suffix, aside + suffix)) {
            for (const QString& back : std::as_const(moved)) {
                QFile::rename(aside + back, path + back);
            }
            Log::error(Log::Category::app, QStringLiteral("Damaged library could not be set aside"),
                       {{QStringLiteral("dbPath"), path}});
            return std::nullopt;
        }
        moved.append(suffix);
    }
    Log::info(Log::Category::app, QStringLiteral("Damaged library set aside"),
              {{QStringLiteral("dbPath"), path}, {QStringLiteral("keptAs"), aside}});
    return aside;
}

StoreOpenProblem::Kind StoreOpenProblem::kindOf(const StoreError& error) {
    switch (error.code()) {
    case StoreError::IncompatibleStore:
        return Kind::damaged;
    case StoreError::NewerStore:
        return Kind::newerVersion;
    case StoreError::Busy:
        return Kind::inUse;
    default:
        return Kind::unreadable;
    }
}

QString StoreOpenProblem::title() const {
    switch (kind) {
    case Kind::damaged:
        return QStringLiteral("Your Library Is Damaged");
    case Kind::newerVersion:
        return QStringLiteral("Your Library Needs a Newer Penwick");
    case Kind::inUse:
        return QStringLiteral("Your Library Is in Use");
    case Kind::unreadable:
        break;
    }
    return QStringLiteral("Penwick Cannot Open Your Library");
}

QString StoreOpenProblem::explanation() const {
    const QString withoutSaving =
        QStringLiteral("Continue Without Saving opens an empty library for this session only: "
                       "nothing you change is kept.");
    const QString file = QDir::toNativeSeparators(path);
    switch (kind) {
    case Kind::damaged:
        return QStringLiteral(
                   "Your library file is damaged, so Penwick cannot read your templates and "
                   "collections from it. Penwick has not changed the file: it is kept at "
                   "%1.\n\nStart New Library keeps the damaged file in the same folder under a "
                   "new name and starts an empty library that is saved as usual. %2 Quit leaves "
                   "everything as it is, for example to put back a copy of the file from a "
                   "backup.")
            .arg(file, withoutSaving);
    case Kind::newerVersion:
        return QStringLiteral("Your library was saved by a newer version of Penwick, which this "
                              "version cannot read. It is kept unchanged at %1.\n\nUpdate Penwick "
                              "to open it. %2")
            .arg(file, withoutSaving);
    case Kind::inUse:
        return QStringLiteral("Your library is in use by another program, most likely another "
                              "Penwick that is still running. It is kept unchanged at %1.\n\nQuit "
                              "this Penwick and use the one that is running, or close the other "
                              "program and start Penwick again. %2")
            .arg(file, withoutSaving);
    case Kind::unreadable:
        break;
    }
    // The lock beside the library, left by a Penwick another user ran on this folder, is named:
    // the folder itself may be fine.
    const QString lock = path + QStringLiteral("-lock");
    struct stat lockInfo {};
    if (::stat(QFile::encodeName(lock).constData(), &lockInfo) == 0 &&
        lockInfo.st_uid != ::geteuid()) {
        const passwd* owner = ::getpwuid(lockInfo.st_uid);
        return QStringLiteral("Penwick cannot open your library at %1: its lock file %2 belongs "
                              "to another user (%3), left by a Penwick they ran on this "
                              "folder.\n\nRemove that file (it holds nothing of your library), "
                              "then start Penwick again. %4")
            .arg(file, QDir::toNativeSeparators(lock),
                 owner ? QString::fromLocal8Bit(owner->pw_name)
                       : QStringLiteral("user %1").arg(lockInfo.st_uid),
                 withoutSaving);
    }
    const FileProblem cause = FileProblem::ofWrite(path, 0, detail);
    if (cause.cause != FileProblem::Cause::other) {
        return QStringLiteral("Penwick cannot read or write your library at %1. %2 Then start "
                              "Penwick again.\n\n%3")
            .arg(file, cause.sentence(), withoutSaving);
    }
    return QStringLiteral("Penwick cannot read or write your library at %1.\n\nCheck that the "
                          "folder %2 is yours and can be written to, then start Penwick again. %3")
        .arg(file, QDir::toNativeSeparators(QFileInfo(path).path()), withoutSaving);
}

} // namespace penwick
