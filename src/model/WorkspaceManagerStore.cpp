// Where the library lives and how it is opened.

#include "model/WorkspaceManager.h"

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
    try {
        return {std::make_unique<ModelContainer>(modelSchema(), ModelConfiguration::file(path)),
                false};
    } catch (const StoreError& error) {
        Log::fault(Log::Category::app,
                   QStringLiteral("ModelContainer creation failed — falling back to in-memory. "
                                  "User data is preserved on disk."),
                   error,
                   {{QStringLiteral("dbPath"), path}, {QStringLiteral("error"), error.detail()}});
    }
    try {
        return {std::make_unique<ModelContainer>(modelSchema(), ModelConfiguration::inMemory()),
                true};
    } catch (const StoreError& error) {
        // Only a schema the engine rejects gets here: a programming error.
        qFatal("In-memory store could not be created: %s", qPrintable(error.detail()));
    }
}

} // namespace penwick
