// Where the library lives, its fifteen record types and the fallback when the file is unusable.

#include "ModelTestSupport.h"

#include "model/Style.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/TemplateTranslation.h"
#include "model/TemplateVersion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace penwick;
using namespace penwick::test;

namespace {

class StoreContainer : public ModelTest {};

TEST_F(StoreContainer, SchemaListsTheFifteenRecordTypesInOrder) {
    QStringList names;
    for (const EntityDescription* entity : WorkspaceManager::persistentModelTypes()) {
        names << entity->name();
    }
    EXPECT_EQ(names,
              QStringList({"UserProfile", "Organization", "OrganizationMember", "Team",
                           "TeamMember", "Invitation", "TemplateCategory", "Template",
                           "TemplateVersion", "TemplateTranslation", "TemplateEmbedding", "Style",
                           "StyleChannelConnection", "StyleSample", "StyleEmbedding"}));
    EXPECT_EQ(Template::entityDescription().propertyCount(), 31);
    EXPECT_EQ(WorkspaceManager::modelSchema().version().storedValue(),
              SchemaVersion({1, 0, 0}).storedValue());
}

TEST_F(StoreContainer, SyncedRecordsListTheirPropertiesInSchemaOrder) {
    const auto names = [](const EntityDescription& entity) {
        QStringList out;
        for (const PropertyDescription& p : entity.properties()) {
            out << p.name;
        }
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names(TemplateCategory::entityDescription()),
              "name colorHex headerColorHex isExpanded sortOrder templates createdAt firestoreId "
              "orgId teamId createdBy updatedAt syncVersion syncState lastSyncedAt");
    EXPECT_EQ(names(TemplateVersion::entityDescription()),
              "template versionNumber richBody plainBody title createdAt changeNote firestoreId "
              "orgId createdBy syncVersion syncState lastSyncedAt");
    EXPECT_EQ(names(TemplateTranslation::entityDescription()),
              "template languageCode languageName sourceVersionNumber plainBody richBody "
              "annotationsData createdAt updatedAt firestoreId orgId createdBy syncVersion "
              "syncState lastSyncedAt");
    EXPECT_EQ(names(Style::entityDescription()),
              "stableId name usageCount isFavorite isActive createdAt updatedAt "
              "channelConnections samples cardSeed cardColorHex firestoreId orgId createdBy "
              "syncVersion syncState lastSyncedAt");
    EXPECT_TRUE(names(Template::entityDescription())
                    .endsWith("firestoreId orgId teamId createdBy lastEditedBy updatedAt "
                              "syncVersion syncState lastSyncedAt"));
}

TEST_F(StoreContainer, FirstStartCreatesTheFolderAndTheStoreFile) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir(QDir(base).filePath(QStringLiteral("Penwick"))).removeRecursively();
    const QString path = WorkspaceManager::storeFilePath();
    EXPECT_EQ(path, QDir(base).filePath(QStringLiteral("Penwick/penwick.store")));
    {
        OpenedStore opened = WorkspaceManager::makeModelContainer(path);
        EXPECT_FALSE(opened.isTemporary);
        opened.container->mainContext().insert(
            Template::create(QStringLiteral("kept"), {}, 0, 0, 0, nullptr, std::nullopt));
        opened.container->mainContext().save();
    }
    EXPECT_TRUE(QFile::exists(path));
    OpenedStore again = WorkspaceManager::makeModelContainer(path);
    EXPECT_EQ(again.container->mainContext().fetch<Template>().size(), 1u);
}

TEST_F(StoreContainer, TheStoreFolderAndFileAreTheOwnersAlone) {
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Penwick"));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const mode_t previousMask = umask(022);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "left open by an earlier version" : "new");
        QDir(folder).removeRecursively();
        if (existing) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::setPermissions(folder, owner | QFile::ReadGroup | QFile::ExeGroup |
                                                          QFile::ReadOther | QFile::ExeOther));
        }
        EXPECT_EQ(WorkspaceManager::storeDirectory(), folder);
        EXPECT_EQ(QFile::permissions(folder) & (owner | others), owner);
        OpenedStore opened = WorkspaceManager::makeModelContainer();
        ASSERT_FALSE(opened.isTemporary);
        EXPECT_EQ(QFile::permissions(WorkspaceManager::storeFilePath()) & others,
                  QFileDevice::Permissions());
    }
    umask(previousMask);
}

TEST_F(StoreContainer, UnreadableFileFallsBackToMemoryAndIsLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("this is not a library").repeated(300));
    }
    const auto hash = [&path] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = hash();

    OpenedStore opened = WorkspaceManager::makeModelContainer(path);
    ASSERT_TRUE(opened.container);
    EXPECT_TRUE(opened.isTemporary);
    EXPECT_TRUE(opened.container->configuration().isStoredInMemoryOnly);
    opened.container->mainContext().insert(
        Template::create(QStringLiteral("lost"), {}, 0, 0, 0, nullptr, std::nullopt));
    opened.container->mainContext().save();
    EXPECT_EQ(hash(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("penwick.store")});

    const QStringList lines = logLines(QStringLiteral("app"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(
        "ModelContainer creation failed — falling back to in-memory. User data is preserved on "
        "disk.")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("dbPath=") + path));
}

} // namespace
