// A library that cannot be opened, as the composition root handles it: the user is asked at once
// and told why, the damaged file is never overwritten, and a session on a temporary library says
// so on the main window and never reports the library as saved.
#include "app/LibraryOpening.h"
#include "app/AppServices.h"
#include "app/AppShell.h"
#include "app/MainWindow.h"
#include "app/PenwickApp.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/store/ModelContainer.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

class LibraryOpeningTest : public ::testing::Test {
protected:
    LibraryOpeningTest() {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // A library whose header was overwritten: SQLite no longer knows it.
        file.write(QByteArray(16, 'x') + QByteArray(8192, '\0'));
    }

    QByteArray hashOf(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    }
    LibraryOpening open(std::vector<LibraryProblemChoice> answers) {
        return LibraryOpening::open(
            path,
            [this, answers](const StoreOpenProblem& problem) mutable {
                asked.push_back(problem);
                const LibraryProblemChoice choice = answers.front();
                if (answers.size() > 1)
                    answers.erase(answers.begin());
                return choice;
            },
            [] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)); });
    }

    test::LogCapture log;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("penwick.store"));
    std::vector<StoreOpenProblem> asked;
};

TEST_F(LibraryOpeningTest, ADamagedLibraryIsAskedAboutAndEachAnswerKeepsTheFile) {
    const QByteArray before = hashOf(path);
    {
        LibraryOpening quit = open({LibraryProblemChoice::quit});
        EXPECT_TRUE(quit.quitRequested);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, StoreOpenProblem::Kind::damaged);
        EXPECT_EQ(asked[0].path, path);
    }
    {
        LibraryOpening temporary = open({LibraryProblemChoice::continueWithoutSaving});
        EXPECT_FALSE(temporary.quitRequested);
        EXPECT_TRUE(temporary.store.isTemporary);
        EXPECT_TRUE(temporary.store.container->configuration().isStoredInMemoryOnly);
    }
    EXPECT_EQ(hashOf(path), before);

    LibraryOpening fresh = open({LibraryProblemChoice::startNewLibrary});
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_FALSE(fresh.store.isTemporary);
    EXPECT_FALSE(fresh.store.problem);
    EXPECT_EQ(fresh.store.container->configuration().path, path);
    EXPECT_EQ(hashOf(path + QStringLiteral(".damaged-20250102-030405")), before);
    EXPECT_TRUE(log.contains(QStringLiteral("Damaged library set aside")));
}

// A file another program holds is never moved, whatever the answer: it may open again.
TEST_F(LibraryOpeningTest, ALibraryInUseIsNeverSetAside) {
    QFile::remove(path);
    ModelContainer holder(WorkspaceManager::modelSchema(), ModelConfiguration::file(path));
    LibraryOpening opening = open({LibraryProblemChoice::startNewLibrary});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, StoreOpenProblem::Kind::inUse);
    EXPECT_FALSE(asked[0].canStartNewLibrary());
    EXPECT_TRUE(opening.store.isTemporary);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files).isEmpty());
}

// Opened on a thread of its own while the start does other work: the same outcome, and the
// question comes on the thread that takes the opening over.
TEST_F(LibraryOpeningTest, ALibraryOpenedAheadIsAskedAboutOnTheTakingThread) {
    const QByteArray before = hashOf(path);
    QThread* askedOn = nullptr;
    LibraryOpening::Ahead ahead(path);
    LibraryOpening quit = LibraryOpening::open(
        ahead,
        [&](const StoreOpenProblem& problem) {
            asked.push_back(problem);
            askedOn = QThread::currentThread();
            return LibraryProblemChoice::quit;
        },
        [] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)); });
    EXPECT_TRUE(quit.quitRequested);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, StoreOpenProblem::Kind::damaged);
    EXPECT_EQ(askedOn, QThread::currentThread());
    EXPECT_EQ(hashOf(path), before);

    QFile::remove(path);
    LibraryOpening::Ahead sound(path);
    LibraryOpening opened = LibraryOpening::open(
        sound, [](const StoreOpenProblem&) { return LibraryProblemChoice::quit; },
        [] { return QDateTime(); });
    EXPECT_FALSE(opened.quitRequested);
    EXPECT_FALSE(opened.store.isTemporary);
    ASSERT_TRUE(opened.store.container);
    EXPECT_EQ(opened.store.container->configuration().path, path);
    EXPECT_EQ(asked.size(), 1u);
}

// The session on a temporary library: the main window says nothing is kept, and quitting logs
// that the library was not saved instead of "Library saved".
TEST_F(LibraryOpeningTest, ATemporaryLibraryIsShownAsNotKeptAndNeverReportedSaved) {
    UserDefaults defaults;
    AppEnvironment environment{defaults, SystemClock::instance(), QtScheduler::main()};
    AppBackends backends = AppBackends::inMemory(environment);
    backends.library = open({LibraryProblemChoice::continueWithoutSaving}).store;
    AppServices services(environment, std::move(backends));
    AppShell shell(services);
    auto* banner = shell.mainWindow()->findChild<QToolBar*>(QStringLiteral("library_not_kept"));
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isHidden());
    auto* text = banner->findChild<QLabel*>(QStringLiteral("library_not_kept_text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), WorkspaceManager::storeWarningMessage());

    log.clear();
    auto quit = test::start(shell.app().terminate());
    for (int i = 0; i < 1000 && !quit->finished; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(quit->finished);
    EXPECT_FALSE(log.contains(QStringLiteral("Library saved")));
    EXPECT_TRUE(log.contains(QStringLiteral("Library not saved")));
}

} // namespace
