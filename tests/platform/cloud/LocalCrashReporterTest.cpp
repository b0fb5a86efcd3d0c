#include "platform/cloud/LocalCrashReporter.h"

#include "foundation/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>

namespace penwick::test {
namespace {

class LocalCrashReporterTest : public ::testing::Test {
protected:
    LocalCrashReporter::Options options(int maxReports = 100) {
        LocalCrashReporter::Options o;
        o.reportsDirectory = dir.path() + QStringLiteral("/reports");
        o.clock = &clock;
        o.maxLogChars = 100;
        o.maxCustomKeys = 3;
        o.maxValueChars = 10;
        o.maxReports = maxReports;
        return o;
    }
    QJsonObject readReport(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
    VirtualScheduler clock;
};

TEST_F(LocalCrashReporterTest, KeysAndLogStayWithinTheirLimits) {
    LocalCrashReporter reporter(options());
    reporter.setCustomValue(QStringLiteral("0123456789abcdef"), "a");
    reporter.setCustomValue(QStringLiteral("b"), "b");
    reporter.setCustomValue(QStringLiteral("c"), "c");
    reporter.setCustomValue(QStringLiteral("d"), "d");
    reporter.setCustomValue(QStringLiteral("b2"), "b");
    EXPECT_EQ(reporter.customValues(),
              (QMap<QString, QString>{{"a", "0123456789"}, {"b", "b2"}, {"c", "c"}}));
    reporter.setCustomValue(std::nullopt, "a");
    reporter.setCustomValue(QStringLiteral("d"), "d");
    EXPECT_EQ(reporter.customValues().keys(), QStringList({"b", "c", "d"}));

    for (int i = 0; i < 20; ++i)
        reporter.log(QStringLiteral("line %1 ....").arg(i, 2, 10, QLatin1Char('0')));
    const QStringList lines = reporter.logLines();
    EXPECT_EQ(lines.last(), QStringLiteral("line 19 ...."));
    EXPECT_LE(lines.join(QString()).size(), 100);
}

TEST_F(LocalCrashReporterTest, NonFatalReportCarriesKeysLogUserAndError) {
    LocalCrashReporter reporter(options());
    reporter.setUserId(QStringLiteral("user-1"));
    reporter.setCustomValue(QStringLiteral("sync"), "last_error_category");
    reporter.log(QStringLiteral("[sync] Push failed"));
    const auto path = reporter.recordNonFatal("com.vantu.penwick.sync", 1, "Push failed");
    ASSERT_TRUE(path.has_value());
    const QJsonObject report = readReport(*path);
    EXPECT_EQ(report["kind"].toString(), QStringLiteral("non_fatal"));
    EXPECT_EQ(report["user_id"].toString(), QStringLiteral("user-1"));
    EXPECT_EQ(report["custom_keys"].toObject()["last_error_category"].toString(), "sync");
    EXPECT_EQ(report["log"].toArray().last().toString(), "[sync] Push failed");
    EXPECT_EQ(report["error"].toObject()["domain"].toString(), "com.vantu.penwick.sync");
    EXPECT_EQ(report["error"].toObject()["code"].toInt(), 1);
    EXPECT_EQ(report["timestamp"].toString(), "2026-01-05T09:00:00.000Z");
    EXPECT_EQ(QFile::permissions(dir.path() + "/reports") & QFileDevice::ReadOther, 0);
    // Like every file of Penwick's, for the user alone.
    EXPECT_EQ(QFile::permissions(*path) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser),
              0);

    reporter.setUserId(QString());
    EXPECT_FALSE(reporter.userId().has_value());
}

TEST_F(LocalCrashReporterTest, NothingIsWrittenWhileCollectionIsOffAndOldReportsArePruned) {
    LocalCrashReporter reporter(options(3));
    reporter.setCollectionEnabled(false);
    EXPECT_FALSE(reporter.recordNonFatal("d", 1, "x").has_value());
    EXPECT_TRUE(reporter.reportFiles().isEmpty());
    reporter.setCollectionEnabled(true);
    for (int i = 0; i < 5; ++i) {
        clock.advanceSeconds(1);
        ASSERT_TRUE(reporter.recordNonFatal("d", i, "x").has_value());
    }
    const QStringList files = reporter.reportFiles();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(readReport(files.last())["error"].toObject()["code"].toInt(), 4);
}

using LocalCrashReporterDeathTest = LocalCrashReporterTest;

TEST_F(LocalCrashReporterDeathTest, FatalSignalWritesTheTrailAndABacktrace) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString reports = dir.path() + QStringLiteral("/reports");
    EXPECT_EXIT(
        {
            LocalCrashReporter reporter(options());
            reporter.installFatalSignalHandler();
            reporter.setCustomValue(QStringLiteral("[app] go"), "recent_trail");
            reporter.log(QStringLiteral("[state:sync] Sync started"));
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const QStringList crashes = QDir(reports).entryList({"crash-*.txt"}, QDir::Files);
    ASSERT_EQ(crashes.size(), 1);
    QFile file(reports + QLatin1Char('/') + crashes.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("signal: 11 (SIGSEGV)"));
    EXPECT_TRUE(text.contains("recent_trail = [app] go"));
    EXPECT_TRUE(text.contains("[state:sync] Sync started"));
    EXPECT_TRUE(text.contains("backtrace:\n"));
    EXPECT_GT(text.section("backtrace:\n", 1).count('\n'), 2);
}

TEST_F(LocalCrashReporterDeathTest, FatalSignalWritesNothingWhileCollectionIsOff) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            LocalCrashReporter reporter(options());
            reporter.installFatalSignalHandler();
            reporter.setCollectionEnabled(false);
            std::raise(SIGABRT);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(QDir(dir.path() + "/reports").entryList({"crash-*.txt"}, QDir::Files).isEmpty());
}

} // namespace
} // namespace penwick::test
