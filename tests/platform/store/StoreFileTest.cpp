// What only a store file does: survive a restart, refuse files it must not touch, and upgrade
// files written by an older release.

#include "TestRecords.h"

#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreError.h"
#include "platform/store/WalCheckpointer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace penwick;
using namespace penwick::test;

namespace {

class StoreFile : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("penwick.store")); }

    QByteArray fileHash() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    StoreError::Code openFailure() {
        try {
            ModelContainer container(testSchema(), ModelConfiguration::file(path()));
        } catch (const StoreError& error) {
            return StoreError::Code(error.code());
        }
        ADD_FAILURE() << "the store opened";
        return StoreError::OpenFailed;
    }

    QTemporaryDir m_dir;
};

TEST_F(StoreFile, RecordsSurviveARestartAndTheFileIsVersionedInWalMode) {
    {
        ModelContainer container(testSchema(), ModelConfiguration::file(path()));
        auto folder = container.mainContext().insert(Folder::make());
        Item::make(QStringLiteral("kept"))->setFolder(folder);
        container.mainContext().save();
    }
    ModelContainer container(testSchema(), ModelConfiguration::file(path()));
    auto folders = container.mainContext().fetch<Folder>();
    ASSERT_EQ(folders.size(), 1u);
    ASSERT_EQ(folders[0]->items().size(), 1u);
    EXPECT_EQ(folders[0]->items()[0]->title(), QStringLiteral("kept"));
    EXPECT_EQ(container.database().scalarInt(QStringLiteral("PRAGMA user_version")),
              SchemaVersion().storedValue());
    SqliteStatement mode = container.database().prepare(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.columnText(0), QStringLiteral("wal"));
    // New rows never reuse the numbers of earlier ones.
    auto item = container.mainContext().insert(Item::make());
    EXPECT_GT(item->persistentModelID().rowId, folders[0]->items()[0]->persistentModelID().rowId);
}

TEST_F(StoreFile, AMemberOfADeletedOwnerNeverJoinsTheNextOwnerOfItsRow) {
    {
        ModelContainer container(testSchema(), ModelConfiguration::file(path()));
        ModelContext& context = container.mainContext();
        auto shelf = context.insert(std::make_shared<Shelf>());
        std::make_shared<Book>()->setShelf(shelf);
        context.save();
        context.remove(shelf);
        context.save();
    }
    // The next start numbers new rows from the highest one stored, so the deleted shelf's row
    // number is handed out again.
    ModelContainer container(testSchema(), ModelConfiguration::file(path()));
    auto shelf = container.mainContext().insert(std::make_shared<Shelf>());
    container.mainContext().save();
    EXPECT_TRUE(shelf->books().empty());
    auto books = container.mainContext().fetch<Book>();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0]->shelf(), nullptr);
}

TEST_F(StoreFile, AFileIsOpenedByOneContainerAtATime) {
    auto first = std::make_unique<ModelContainer>(testSchema(), ModelConfiguration::file(path()));
    first->mainContext().insert(Item::make(QStringLiteral("first")));
    // Both would hand out the same row numbers: the later save would fail or overwrite. The
    // refusal says the file is in use, not that it is damaged.
    EXPECT_EQ(openFailure(), StoreError::Busy);
    first->mainContext().save();
    first.reset();

    ModelContainer second(testSchema(), ModelConfiguration::file(path()));
    second.mainContext().insert(Item::make(QStringLiteral("second")));
    second.mainContext().save();
    EXPECT_EQ(second.mainContext().fetchCount(Item::entityDescription()), 2);
}

// The container's connections lock the file for this process alone, and keep that lock until the
// last of them closes: another process reads nothing from it meanwhile (its transactions could not
// see ours, whose log index lives on our heap), and reads it as usual once the container is gone.
TEST_F(StoreFile, AnotherProcessReadsTheFileOnlyOnceTheContainerHasClosedIt) {
    int ask[2];
    int answer[2];
    ASSERT_EQ(pipe(ask), 0);
    ASSERT_EQ(pipe(answer), 0);
    // Forked before the container starts its checkpointer thread, so the child holds no lock of
    // SQLite's that the thread had taken.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ask[1]);
        close(answer[0]);
        char go = 0;
        while (read(ask[0], &go, 1) == 1) {
            // What a plain reader in another process sees, asking once without waiting: the
            // items counted, or -1 when the file is locked.
            qint64 seen = -2;
            sqlite3* reader = nullptr;
            sqlite3_stmt* count = nullptr;
            const QByteArray name = path().toUtf8();
            // Preparing reads the schema, so a locked file answers SQLITE_BUSY there already.
            int rc =
                sqlite().sqlite3_open_v2(name.constData(), &reader, SQLITE_OPEN_READONLY, nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite().sqlite3_prepare_v3(reader, "SELECT count(*) FROM \"Item\"", -1, 0,
                                                 &count, nullptr);
            }
            if (rc == SQLITE_OK) {
                rc = sqlite().sqlite3_step(count);
            }
            if (rc == SQLITE_ROW) {
                seen = sqlite().sqlite3_column_int64(count, 0);
            } else if (rc == SQLITE_BUSY) {
                seen = -1;
            }
            sqlite().sqlite3_finalize(count);
            sqlite().sqlite3_close(reader);
            if (write(answer[1], &seen, sizeof seen) != sizeof seen) {
                _exit(1);
            }
        }
        _exit(0);
    }
    close(ask[0]);
    close(answer[1]);
    const auto readerSees = [&] {
        qint64 seen = -4;
        const char go = 1;
        EXPECT_EQ(write(ask[1], &go, 1), 1);
        EXPECT_EQ(read(answer[0], &seen, sizeof seen), ssize_t(sizeof seen));
        return seen;
    };
    {
        ModelContainer container(testSchema(), ModelConfiguration::file(path()));
        container.mainContext().insert(Item::make(QStringLiteral("saved")));
        container.mainContext().save();
        ASSERT_TRUE(container.checkpointer()->isRunning());
        EXPECT_EQ(readerSees(), -1) << "the other process was not kept out";
        // The checkpointer's connection opened the file too; the lock stays all the same.
        container.mainContext().insert(Item::make(QStringLiteral("saved again")));
        container.mainContext().save();
        EXPECT_EQ(readerSees(), -1);
    }
    EXPECT_EQ(readerSees(), 2) << "the closed store does not read back in another process";
    close(ask[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(answer[0]);
}

// A commit never copies the write-ahead log back itself: the checkpointer's own thread does,
// while the container is open, and the file then holds every save.
TEST_F(StoreFile, TheLogIsCopiedBackByTheCheckpointerWhileTheOwnerGoesOnWriting) {
    constexpr int kSaves = 60;
    const QByteArray data(100 * 1024, 'x'); // 60 saves of 100 KB: past the log's threshold
    {
        ModelContainer container(testSchema(), ModelConfiguration::file(path()));
        ASSERT_NE(container.checkpointer(), nullptr);
        ASSERT_TRUE(container.checkpointer()->isRunning());
        for (int i = 0; i < kSaves; ++i) {
            auto item = Item::make(QString::number(i), i);
            item->setData(data);
            container.mainContext().insert(item);
            container.mainContext().save();
        }
        container.checkpointer()->waitUntilIdle();
        EXPECT_GE(container.checkpointer()->checkpointsRun(), 1);
        EXPECT_GE(QFileInfo(path()).size(), qint64(WalCheckpointer::kCheckpointPages) * 4096)
            << "the store file holds what the checkpointer copied";
        // Saves go on over a log the checkpointer has copied, and read back whole.
        container.mainContext().insert(Item::make(QStringLiteral("after")));
        container.mainContext().save();
        EXPECT_EQ(container.mainContext().fetchCount(Item::entityDescription()), kSaves + 1);
    }
    ModelContainer reopened(testSchema(), ModelConfiguration::file(path()));
    const auto items = reopened.mainContext().fetch<Item>(
        FetchDescriptor().where(Predicate::equal(QStringLiteral("rank"), kSaves - 1)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front()->data(), data);
    EXPECT_EQ(reopened.mainContext().fetchCount(Item::entityDescription()), kSaves + 1);
}

TEST_F(StoreFile, FilesThatAreNotOursAreLeftUntouched) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        StoreError::Code expected;
    };
    const std::vector<Case> cases{
        {"not a database",
         [this] {
             QFile file(path());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(8192, 'x'));
         },
         StoreError::IncompatibleStore},
        {"another program's database",
         [this] {
             SqliteDatabase db(path());
             db.exec(QStringLiteral("CREATE TABLE notes (body TEXT)"));
         },
         StoreError::IncompatibleStore},
        {"written by a newer release",
         [this] {
             SqliteDatabase db(path());
             db.exec(QStringLiteral("PRAGMA user_version=2000000"));
             db.exec(QStringLiteral("CREATE TABLE future (x)"));
         },
         StoreError::NewerStore},
    };
    for (const Case& c : cases) {
        QFile::remove(path());
        c.prepare();
        const QByteArray before = fileHash();
        EXPECT_EQ(openFailure(), c.expected) << c.name;
        EXPECT_EQ(fileHash(), before) << c.name;
    }
}

TEST_F(StoreFile, OlderFileGainsNewPropertiesWithTheirDefaultsAndRunsItsMigrations) {
    {
        ModelContainer old(testSchema(false, {1, 0, 0}), ModelConfiguration::file(path()));
        auto account = std::make_shared<LegacyAccount>();
        account->setValue(0, QStringLiteral("u1"));
        old.mainContext().insert(account);
        old.mainContext().save();
    }
    std::vector<int> ran;
    std::vector<SchemaMigration> steps{
        {1000000,
         [&ran](SqliteDatabase& db) {
             ran.push_back(1);
             db.exec(QStringLiteral("UPDATE \"Account\" SET \"name\" = 'migrated'"));
         }},
        {1001000, [&ran](SqliteDatabase&) { ran.push_back(2); }},
    };
    {
        ModelContainer upgraded(testSchema(true, {1, 1, 0}), ModelConfiguration::file(path()),
                                steps);
        auto accounts = upgraded.mainContext().fetch<Account>();
        ASSERT_EQ(accounts.size(), 1u);
        EXPECT_EQ(accounts[0]->level(), 1); // declared default of the new property
        EXPECT_EQ(accounts[0]->name(), QStringLiteral("migrated"));
        EXPECT_EQ(upgraded.database().scalarInt(QStringLiteral("PRAGMA user_version")),
                  SchemaVersion({1, 1, 0}).storedValue());
    }
    EXPECT_EQ(ran, std::vector<int>{1});
    ModelContainer again(testSchema(true, {1, 1, 0}), ModelConfiguration::file(path()), steps);
    EXPECT_EQ(ran, std::vector<int>{1}); // a migrated file is not migrated twice
}

TEST_F(StoreFile, AFailedMigrationLeavesTheOlderFileAsItWas) {
    {
        ModelContainer old(testSchema(false, {1, 0, 0}), ModelConfiguration::file(path()));
        auto account = std::make_shared<LegacyAccount>();
        account->setValue(0, QStringLiteral("u1"));
        old.mainContext().insert(account);
        old.mainContext().save();
    }
    const std::vector<SchemaMigration> failing{
        {1000000, [](SqliteDatabase& db) {
             db.exec(QStringLiteral("DELETE FROM \"Account\""));
             throw StoreError(StoreError::OpenFailed, QStringLiteral("step failed"));
         }}};
    EXPECT_THROW(
        ModelContainer(testSchema(true, {1, 1, 0}), ModelConfiguration::file(path()), failing),
        StoreError);

    ModelContainer reopened(testSchema(false, {1, 0, 0}), ModelConfiguration::file(path()));
    EXPECT_EQ(reopened.database().scalarInt(QStringLiteral("PRAGMA user_version")),
              SchemaVersion({1, 0, 0}).storedValue());
    EXPECT_EQ(reopened.mainContext().fetchCount(LegacyAccount::entityDescription()), 1);
}

// The store holds the user's templates and e-mail address: nobody else on the computer may read
// it, whether it is new or was left readable by an earlier version.
TEST_F(StoreFile, TheFileAndItsCompanionsAreReadableByTheOwnerOnly) {
    const auto loose = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    const QStringList companions{QStringLiteral("-wal"), QStringLiteral("-shm")};
    const mode_t previousMask = umask(022); // what most desktops use
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "left readable by an earlier version" : "new");
        QFile::remove(path());
        for (const QString& suffix : companions) {
            QFile::remove(path() + suffix);
        }
        if (existing) {
            { ModelContainer container(testSchema(), ModelConfiguration::file(path())); }
            for (const QString& suffix : QStringList{QString()} + companions) {
                QFile file(path() + suffix);
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.close();
                ASSERT_TRUE(QFile::setPermissions(path() + suffix, loose));
            }
        }
        ModelContainer container(testSchema(), ModelConfiguration::file(path()));
        container.mainContext().insert(Item::make(QStringLiteral("private")));
        container.mainContext().save();
        ASSERT_TRUE(QFile::exists(path() + QStringLiteral("-wal")));
        for (const QString& suffix : QStringList{QString()} + companions) {
            if (!QFile::exists(path() + suffix)) {
                continue; // a store that holds its lock alone keeps no shared-memory file
            }
            EXPECT_EQ(QFile::permissions(path() + suffix) & others, QFileDevice::Permissions())
                << suffix.toStdString();
        }
    }
    umask(previousMask);
}

TEST_F(StoreFile, MissingFolderFailsToOpen) {
    EXPECT_THROW(ModelContainer(testSchema(), ModelConfiguration::file(m_dir.filePath(
                                                  QStringLiteral("absent/penwick.store")))),
                 StoreError);
}

} // namespace
