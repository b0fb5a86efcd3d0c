// The log kept on disk across restarts: what one run wrote the next one reads back, within a
// bounded size that drops the oldest first, in files only the user can read.
#include "platform/log/LogArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace penwick::test {
namespace {

const QString kOurs = QStringLiteral("com.vantu.penwick");

LogEntry entry(qint64 at, const QString& message, LogType type = LogType::info,
               const QString& subsystem = kOurs) {
    return LogEntry{at, type, subsystem, QStringLiteral("app"), message};
}

QStringList messages(const LogExcerpt& excerpt) {
    QStringList out;
    for (const LogEntry& e : excerpt.entries)
        out << e.message;
    return out;
}

class LogArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + QStringLiteral("/Penwick/Logs"); }
};

TEST_F(LogArchiveTest, AnEarlierRunsEntriesReadBackWhole) {
    {
        LogArchive before(folder(), LogArchive::kDefaultMaxBytes, QStringLiteral("run-1"));
        before.append(entry(1000, QStringLiteral("plain")));
        // Separators and escapes in a message stay in it; nothing of it becomes another entry.
        before.append(entry(2000, QStringLiteral("tab\there, line\nbreak, back\\slash \\n\r end"),
                            LogType::error));
        before.append(entry(3000, QStringLiteral("a library's"), LogType::info,
                            QStringLiteral("org.freedesktop.other")));
        before.append(entry(500, QStringLiteral("too old")));
    }
    // A crash cut the last line short.
    QFile current(folder() + QStringLiteral("/penwick.log"));
    ASSERT_TRUE(current.open(QIODevice::Append));
    current.write("4000\tinfo\trun-1\tcom.vantu.penwick\tap");
    current.close();

    LogArchive after(folder(), LogArchive::kDefaultMaxBytes, QStringLiteral("run-2"));
    after.append(entry(5000, QStringLiteral("this run's own")));
    const LogExcerpt read = after.excerpt(kOurs, 1000, after.run());
    EXPECT_EQ(messages(read),
              QStringList({"plain", "tab\there, line\nbreak, back\\slash \\n\r end"}));
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[1].type, LogType::error);
    EXPECT_EQ(read.entries[1].msecsSinceEpoch, 2000);
    EXPECT_EQ(read.entries[1].category, QStringLiteral("app"));
    EXPECT_FALSE(read.earlierDropped);
    EXPECT_EQ(messages(after.excerpt(kOurs, 0, QStringLiteral("run-1"))),
              QStringList({"this run's own"}));
}

TEST_F(LogArchiveTest, StaysWithinItsSizeDroppingTheOldestFirst) {
    const std::size_t limit = 8 * 1024;
    LogArchive archive(folder(), limit, QStringLiteral("run"));
    const QString filler(100, QLatin1Char('x'));
    for (int i = 0; i < 500; ++i)
        archive.append(entry(1000 + i, QString::number(i) + QLatin1Char(' ') + filler));
    const qint64 onDisk =
        QFileInfo(archive.currentPath()).size() + QFileInfo(archive.previousPath()).size();
    EXPECT_LE(onDisk, qint64(limit));
    EXPECT_GT(onDisk, qint64(limit / 2));

    const LogExcerpt all = archive.excerpt(kOurs, 0, QString());
    ASSERT_FALSE(all.entries.empty());
    EXPECT_TRUE(all.entries.back().message.startsWith(QStringLiteral("499 ")));
    EXPECT_FALSE(all.entries.front().message.startsWith(QStringLiteral("0 ")));
    for (std::size_t i = 1; i < all.entries.size(); ++i)
        EXPECT_EQ(all.entries[i].msecsSinceEpoch, all.entries[i - 1].msecsSinceEpoch + 1);
    EXPECT_TRUE(all.earlierDropped) << "the export would not say that older entries are gone";
}

TEST_F(LogArchiveTest, FilesAreTheUsersAlone) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // An earlier file left readable by others.
    QFile old(folder() + QStringLiteral("/penwick.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(QFile::setPermissions(
        old.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    LogArchive archive(folder(), 4096, QStringLiteral("run"));
    for (int i = 0; i < 100; ++i)
        archive.append(entry(i, QString(80, QLatin1Char('y'))));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& path : QDir(folder()).entryList(QDir::Files)) {
        EXPECT_EQ(QFile::permissions(folder() + u'/' + path) & others, 0) << path.toStdString();
    }
    EXPECT_EQ(QFile::permissions(folder()) & others, 0);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 3) << "current, previous, dropped";
}

TEST_F(LogArchiveTest, AFolderThatCannotBeWrittenKeepsNothingAndBreaksNothing) {
    QFile blocker(dir.path() + QStringLiteral("/Penwick"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    LogArchive archive(folder(), 4096, QStringLiteral("run"));
    archive.append(entry(1, QStringLiteral("lost")));
    archive.append(entry(2, QStringLiteral("lost too")));
    EXPECT_TRUE(archive.excerpt(kOurs, 0, QString()).entries.empty());
    EXPECT_EQ(archive.failure(), QString::fromLocal8Bit(std::strerror(ENOTDIR)))
        << "the reason, for the user";
}

// A flood of lines (a burst of links, a clipboard storm) must not push the day's earlier lines
// out: beyond its burst it is thinned, and a line says how much was left out. Lines at the
// everyday pace are all kept.
TEST_F(LogArchiveTest, AFloodKeepsTheDaysEarlierLinesAndSaysWhatItLeftOut) {
    LogArchive archive(folder(), 512 * 1024, QStringLiteral("run"));
    const qint64 morning = 1'700'000'000'000;
    for (int i = 0; i < 1000; ++i)
        archive.append(entry(morning + i * 2000, QStringLiteral("morning %1").arg(i)));
    const qint64 flood = morning + 3'600'000;
    for (int i = 0; i < 200'000; ++i)
        archive.append(entry(flood + i / 100, QStringLiteral("Received URL %1 ").arg(i) +
                                                  QString(60, QLatin1Char('x'))));
    archive.append(entry(flood + 600'000, QStringLiteral("after")));

    const QStringList kept = messages(archive.excerpt(kOurs, 0, QString()));
    EXPECT_EQ(kept.first(), QStringLiteral("morning 0"));
    EXPECT_EQ(kept.filter(QStringLiteral("morning ")).size(), 1000);
    EXPECT_LE(kept.filter(QStringLiteral("Received URL")).size(),
              LogArchive::kBurstLines + 2000 / 1000 * LogArchive::kLinesPerSecond + 1);
    // Every line of the flood is either kept or counted.
    qint64 leftOut = 0;
    for (const QString& line : kept.filter(QStringLiteral("were left out: too many came at once")))
        leftOut += line.section(u' ', 0, 0).toLongLong();
    EXPECT_EQ(leftOut + kept.filter(QStringLiteral("Received URL")).size(), 200'000);
    EXPECT_EQ(kept.last(), QStringLiteral("after"));
}

// Once the program keeps an archive, the lines it wrote before go there too, and every later one.
TEST(SystemLogArchive, KeepsTheLinesWrittenBeforeAndAfter) {
    QTemporaryDir dir;
    SystemLog log;
    log.setEchoEnabled(false);
    SystemLogger logger(kOurs, QStringLiteral("app"), &log);
    logger.write(LogType::info, QStringLiteral("before"));
    log.keepArchive(std::make_unique<LogArchive>(dir.path(), 4096, QStringLiteral("run")));
    logger.write(LogType::info, QStringLiteral("after"));
    EXPECT_EQ(messages(log.archive()->excerpt(kOurs, 0, QString())),
              QStringList({"before", "after"}));
}

} // namespace
} // namespace penwick::test
