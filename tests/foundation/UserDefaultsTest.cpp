#include "foundation/UserDefaults.h"

#include "foundation/FileProblem.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include <cerrno>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>

using namespace penwick;

namespace {

QVariantMap sampleValues() {
    QVariantMap nested{{QStringLiteral("n"), qint64(3)},
                       {QStringLiteral("d"), QByteArray("\x00\xff", 2)}};
    return {
        {QStringLiteral("bool"), false},
        {QStringLiteral("int"), qint64(9007199254740993)}, // not representable as a double
        {QStringLiteral("double"), 1.25},
        {QStringLiteral("string"), QStringLiteral("héllo 😀")},
        {QStringLiteral("data"), QByteArray("\x00\x01\x02binary", 9)},
        {QStringLiteral("date"), QDateTime(QDate(2026, 3, 1), QTime(12, 30, 15, 250), Qt::UTC)},
        {QStringLiteral("array"), QVariantList{true, qint64(1), QStringLiteral("x"), 2.5}},
        {QStringLiteral("map"), QVariantMap{{QStringLiteral("inner"), nested}}},
        {QStringLiteral("emptyString"), QString()},
    };
}

} // namespace

TEST(UserDefaults, EveryKindRoundTripsThroughTheFileWithItsKindKept) {
    QTemporaryDir dir;
    const auto path = dir.filePath(QStringLiteral("Penwick/preferences.json"));
    const auto values = sampleValues();
    {
        UserDefaults defaults(path);
        for (auto it = values.begin(); it != values.end(); ++it) {
            defaults.setValue(it.key(), it.value());
        }
        defaults.flush();
        EXPECT_TRUE(defaults.lastWriteError().isEmpty());
    }
    // The preferences hold the user's e-mail address and choices: theirs alone, like every file
    // of Penwick's.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & others, 0);
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("Penwick"))) & others, 0);
    UserDefaults reread(path);
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto stored = reread.value(it.key());
        ASSERT_TRUE(stored) << qPrintable(it.key());
        EXPECT_EQ(stored->typeId(), it.value().typeId()) << qPrintable(it.key());
        EXPECT_EQ(*stored, it.value()) << qPrintable(it.key());
    }
    EXPECT_EQ(reread.intValue(QStringLiteral("int")), qint64(9007199254740993));
    EXPECT_EQ(reread.boolValue(QStringLiteral("bool")), false);
}

TEST(UserDefaults, MissingKeyDiffersFromStoredValueAndKindsAreNotCoerced) {
    UserDefaults defaults;
    EXPECT_FALSE(defaults.value(QStringLiteral("k")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("k")));
    defaults.setValue(QStringLiteral("k"), QStringLiteral("true"));
    ASSERT_TRUE(defaults.value(QStringLiteral("k")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("k"))) << "a string stays a string";
    EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), QStringLiteral("true"));
    defaults.setValue(QStringLiteral("n"), 5); // int is kept as the one integer kind
    EXPECT_EQ(defaults.intValue(QStringLiteral("n")), 5);
    EXPECT_FALSE(defaults.doubleValue(QStringLiteral("n")));
    defaults.remove(QStringLiteral("k"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("k")));
    EXPECT_THROW(defaults.setValue(QStringLiteral("bad"), QVariant::fromValue(QSize(1, 1))),
                 std::invalid_argument);
}

TEST(UserDefaults, EqualWriteNotifiesNobodyButAKindChangeDoes) {
    UserDefaults defaults;
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.setValue(QStringLiteral("a"), true);
    defaults.setValue(QStringLiteral("a"), true);
    EXPECT_EQ(spy.count(), 1);
    defaults.setValue(QStringLiteral("a"), qint64(1));
    EXPECT_EQ(spy.count(), 2);
    defaults.remove(QStringLiteral("missing"));
    EXPECT_EQ(spy.count(), 2);
}

TEST(UserDefaults, WritesAreAtomicAndAnUnreadableFileIsKeptAside) {
    QTemporaryDir dir;
    const auto path = dir.filePath(QStringLiteral("preferences.json"));
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("kept"), QStringLiteral("yes"));
    }
    // A write that cannot land (the folder became read-only) leaves the previous file whole.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("lost"), QStringLiteral("no"));
        defaults.flush();
        if (::geteuid() != 0) { // root writes anyway
            EXPECT_FALSE(defaults.lastWriteError().isEmpty());
        }
    }
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("kept")), QStringLiteral("yes"));

    // A torn or foreign file is moved aside, never silently overwritten.
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{\"values\": {\"kept\": {\"str");
    broken.close();
    UserDefaults afterCrash(path);
    EXPECT_FALSE(afterCrash.contains(QStringLiteral("kept")));
    const QStringList aside =
        QDir(dir.path()).entryList({QStringLiteral("preferences.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(afterCrash.setAsidePath(), dir.filePath(aside.first())) << "for the user to be told";
    EXPECT_TRUE(UserDefaults(path).setAsidePath().isEmpty());
}

TEST(UserDefaults, KillingAWriterMidBurstLeavesAWholeFile) {
    QTemporaryDir dir;
    const auto path = dir.filePath(QStringLiteral("preferences.json"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserDefaults defaults(path);
        const QString big(4096, QLatin1Char('x'));
        for (qint64 i = 0;; ++i) {
            defaults.setValue(QStringLiteral("counter"), i);
            defaults.setValue(QStringLiteral("payload"), big + QString::number(i));
        }
    }
    // Let the writer get going, then kill it wherever it is.
    while (!QFile::exists(path)) {
        ::sched_yield();
    }
    for (int i = 0; i < 2000; ++i) {
        ::sched_yield();
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    UserDefaults reread(path);
    EXPECT_TRUE(reread.intValue(QStringLiteral("counter")).has_value());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.unreadable-*")}).size(), 0);
}

namespace {
std::mutex g_warningsMutex;
QList<std::pair<QString, std::thread::id>> g_warnings;

void recordWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::lock_guard lock(g_warningsMutex);
    g_warnings.append({message, std::this_thread::get_id()});
}
} // namespace

// The caller has the value at once; the disk is written by the preferences' own worker, whose
// failure is heard there and then read back here.
TEST(UserDefaults, TheFileIsWrittenOffTheCallersThreadAndItsFailureIsKept) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder that is a file: no write can land, whoever runs the test.
    UserDefaults defaults(dir.filePath(QStringLiteral("file/preferences.json")));
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    defaults.setValue(QStringLiteral("k"), qint64(1));
    EXPECT_EQ(defaults.intValue(QStringLiteral("k")), 1);
    defaults.flush();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(defaults.lastWriteError().isEmpty());
    EXPECT_EQ(defaults.lastWriteProblem(),
              QStringLiteral("A file stands where the folder %1 should be. Move the file away.")
                  .arg(dir.filePath(QStringLiteral("file"))));
    std::lock_guard lock(g_warningsMutex);
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings[0].first.startsWith(QStringLiteral("Could not save preferences")));
    EXPECT_NE(g_warnings[0].second, std::this_thread::get_id());
}

// A settings file that is a folder (or any write failure) is told once per cause, in its words,
// from the first failed write on; one that lands again says nothing more.
TEST(UserDefaults, AWriteThatCannotLandIsToldOncePerCause) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    UserDefaults defaults(path);
    ASSERT_TRUE(QDir().mkpath(path));
    QStringList told;
    QObject::connect(&defaults, &UserDefaults::writeFailed,
                     [&](const QString& problem) { told << problem; });
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    for (int n = 0; n < 4; ++n) {
        defaults.setValue(QStringLiteral("k"), qint64(n));
        defaults.flush();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(told, QStringList{QStringLiteral("A folder stands where the file %1 should be. "
                                               "Move the folder away.")
                                    .arg(path)});
    ASSERT_TRUE(QDir(path).removeRecursively());
    defaults.setValue(QStringLiteral("k"), qint64(9));
    defaults.flush();
    EXPECT_TRUE(defaults.lastWriteProblem().isEmpty());
    EXPECT_EQ(told.size(), 1);
}

// Each cause in the words of what to do, from the system's error or from a look at the disk.
TEST(FileProblem, EachCauseIsToldWithWhatToDo) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("Penwick")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString inside = dir.filePath(QStringLiteral("Penwick/Logs/penwick.log"));
    struct Case {
        int error;
        QString path;
        QString starts;
    };
    const Case cases[] = {
        {ENOSPC, inside, QStringLiteral("The disk is full.")},
        {EROFS, inside, QStringLiteral("The disk holding")},
        {EACCES, dir.filePath(QStringLiteral("a/b")),
         dir.path() + QStringLiteral(" cannot be written to.")},
        {ENOTDIR, inside,
         QStringLiteral("A file stands where the folder %1 should be").arg(blocker.fileName())},
        {0, inside,
         QStringLiteral("A file stands where the folder %1 should be").arg(blocker.fileName())},
        {0, dir.path(),
         QStringLiteral("A folder stands where the file %1 should be").arg(dir.path())},
        {EIO, dir.filePath(QStringLiteral("x")),
         dir.filePath(QStringLiteral("x")) + QStringLiteral(" could not be written: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const QString sentence = FileProblem::ofWrite(c.path, c.error).sentence();
        EXPECT_TRUE(sentence.startsWith(c.starts)) << sentence.toStdString();
    }
}

TEST(UserDefaults, ABurstOfChangesEndsWithTheLastValuesOnDisk) {
    QTemporaryDir dir;
    const auto path = dir.filePath(QStringLiteral("preferences.json"));
    UserDefaults defaults(path);
    for (qint64 i = 0; i < 500; ++i) {
        defaults.setValue(QStringLiteral("counter"), i);
    }
    defaults.remove(QStringLiteral("missing"));
    defaults.setValue(QStringLiteral("last"), true);
    defaults.flush();
    UserDefaults reread(path);
    EXPECT_EQ(reread.intValue(QStringLiteral("counter")), 499);
    EXPECT_EQ(reread.boolValue(QStringLiteral("last")), true);
}
