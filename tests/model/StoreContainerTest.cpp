// Where the library lives, its fifteen record types and the fallback when the file is unusable.

#include "ModelTestSupport.h"

#include "model/Style.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/TemplateTranslation.h"
#include "model/TemplateVersion.h"
#include "platform/store/StoreError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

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
        EXPECT_FALSE(opened.problem);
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
    // The fallback is never silent: it says why, so the user can be told where the file is.
    ASSERT_TRUE(opened.problem);
    EXPECT_EQ(opened.problem->kind, StoreOpenProblem::Kind::damaged);
    EXPECT_EQ(opened.problem->path, path);
    EXPECT_TRUE(opened.problem->explanation().contains(path));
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

// Each cause says what happened, names the file and what the user can do; only a damaged file
// may be set aside for a new library, as one in use or unreadable opens again once the cause is
// gone.
TEST_F(StoreContainer, EveryOpenProblemNamesTheFileAndWhatToDo) {
    struct Case {
        StoreError error;
        StoreOpenProblem::Kind kind;
        const char* says;
    };
    const Case cases[] = {
        {{StoreError::IncompatibleStore, "file is not a database"},
         StoreOpenProblem::Kind::damaged,
         "damaged"},
        {{StoreError::NewerStore, "v2"}, StoreOpenProblem::Kind::newerVersion, "Update Penwick"},
        {{StoreError::Busy, "database is locked"},
         StoreOpenProblem::Kind::inUse,
         "another Penwick"},
        {{StoreError::ReadOnly, "readonly"}, StoreOpenProblem::Kind::unreadable, "written to"},
        {{StoreError::OpenFailed, "unable to open"},
         StoreOpenProblem::Kind::unreadable,
         "written to"},
    };
    for (const Case& c : cases) {
        const StoreOpenProblem problem{
            StoreOpenProblem::kindOf(c.error),
            QStringLiteral("/home/ann/.local/share/Penwick/penwick.store"), c.error.detail()};
        EXPECT_EQ(problem.kind, c.kind) << c.says;
        EXPECT_TRUE(problem.explanation().contains(problem.path)) << c.says;
        EXPECT_TRUE(problem.explanation().contains(QString::fromUtf8(c.says))) << c.says;
        EXPECT_TRUE(problem.explanation().contains(QStringLiteral("nothing you change is kept")));
        EXPECT_FALSE(problem.explanation().contains(c.error.detail())) << "engine words shown";
        EXPECT_EQ(problem.canStartNewLibrary(), c.kind == StoreOpenProblem::Kind::damaged);
    }
}

// A library that cannot be opened on a full disk says the disk is full; one behind another user's
// stale lock names the lock and its owner rather than blaming the folder.
TEST_F(StoreContainer, AnUnreadableLibrarySaysWhatStandsInItsWay) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("penwick.store"));
    QFile lock(path + QStringLiteral("-lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    if (::chown(QFile::encodeName(lock.fileName()).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const StoreOpenProblem problem{StoreOpenProblem::Kind::unreadable, path,
                                   QStringLiteral("Permission denied")};
    EXPECT_TRUE(problem.explanation().contains(
        QStringLiteral("its lock file %1 belongs to another user").arg(lock.fileName())))
        << problem.explanation().toStdString();
    EXPECT_FALSE(problem.explanation().contains(QStringLiteral("can be written to")));
}

// Setting a damaged library aside moves the file with its write-ahead log under a new name in the
// same folder, never over an existing file, so the next open starts an empty library and the
// damaged bytes are still there.
TEST_F(StoreContainer, ADamagedLibraryIsSetAsideWithItsJournalAndNeverOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    const QDateTime when(QDate(2025, 3, 4), QTime(5, 6, 7));
    const QString first = path + QStringLiteral(".damaged-20250304-050607");
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(first, "an earlier damaged library");
    write(path, QByteArray(4096, '\x7f'));
    write(path + QStringLiteral("-wal"), "log of the damaged library");

    const std::optional<QString> aside = WorkspaceManager::setAsideDamagedStore(path, when);
    ASSERT_TRUE(aside);
    EXPECT_EQ(*aside, first + QStringLiteral("-2"));
    const auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read(first), "an earlier damaged library");
    EXPECT_EQ(read(*aside), QByteArray(4096, '\x7f'));
    EXPECT_EQ(read(*aside + QStringLiteral("-wal")), "log of the damaged library");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));

    OpenedStore fresh = WorkspaceManager::makeModelContainer(path);
    EXPECT_FALSE(fresh.isTemporary);
    EXPECT_FALSE(fresh.problem);
}

TEST_F(StoreContainer, ALibraryThatCannotBeMovedStaysWhereItIs) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/penwick.store");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("damaged");
    }
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (QFileInfo(folder).isWritable())
        GTEST_SKIP() << "running as a user whom permissions do not stop";
    EXPECT_FALSE(WorkspaceManager::setAsideDamagedStore(path, QDateTime::currentDateTime()));
    EXPECT_TRUE(QFile::exists(path));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
