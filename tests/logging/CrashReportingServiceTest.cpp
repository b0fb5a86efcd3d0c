#include "LogFixture.h"

#include "logging/CrashReportingService.h"
#include "logging/LocalCrashlytics.h"
#include "logging/LoggingAssembly.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <csignal>

namespace penwick::test {
namespace {

// Records every call the service makes, in order, as readable text.
class RecordingCrashlytics final : public CrashlyticsProtocol {
public:
    void setCrashlyticsCollectionEnabled(bool enabled) override {
        calls << QStringLiteral("collection=%1").arg(enabled);
    }
    void setUserID(const std::optional<QString>& userId) override {
        calls << QStringLiteral("user=") + userId.value_or(QStringLiteral("<none>"));
    }
    void setCustomValue(const std::optional<QVariant>& value, const QString& key) override {
        if (value)
            keys[key] = value->toString();
        else
            keys.remove(key);
        calls << QStringLiteral("key ") + key + QLatin1Char('=') +
                     (value ? value->toString() : QStringLiteral("<removed>"));
    }
    void log(const QString& line) override { calls << QStringLiteral("log ") + line; }
    void record(const LogError& error) override {
        recorded.push_back(error);
        calls << QStringLiteral("record ") + error.domain();
    }

    QStringList calls;
    QMap<QString, QString> keys;
    std::vector<LogError> recorded;
};

class CrashReportingTest : public LogFixture {
protected:
    CrashReportingService::Environment environment{
        AppVersion{QStringLiteral("2.4.1"), QStringLiteral("87")},
        QStringLiteral("Debian GNU/Linux 12 (bookworm)"), false, QStringLiteral("deb")};
    UserDefaults defaults;
    RecordingCrashlytics crashlytics;
    LoggingAssembly telemetry{{defaults, {}, [this] { return &crashlytics; }, environment}};
    CrashReportingService& service = *telemetry.crashReporting;

    void configureWithHooks() {
        service.configure();
        service.installLogHooks(scheduler);
        // The configured line's own breadcrumb reaches the reporter once the hooks are in.
        scheduler.runUntilIdle();
        crashlytics.calls.clear();
    }
};

TEST_F(CrashReportingTest, ConfigureWithThePreferenceNeverSetTurnsCollectionOn) {
    int notified = 0;
    QObject::connect(&service, &CrashReportingService::isConfiguredChanged, [&] { ++notified; });
    service.configure();
    EXPECT_EQ(crashlytics.calls, QStringList({"collection=1", "key app_version=2.4.1 (87)",
                                              "key macos_version=Debian GNU/Linux 12 (bookworm)",
                                              "key distribution=deb", "key build_config=release"}));
    EXPECT_TRUE(service.isConfigured());
    service.configure();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(systemLogTexts().contains(QStringLiteral("Crashlytics configured {enabled=true}")));
}

TEST_F(CrashReportingTest, WithThePreferenceOffNothingIsSent) {
    defaults.setValue(CrashReportingService::preferenceKey(), false);
    configureWithHooks();
    Log::error(Log::Category::sync, QStringLiteral("Upload failed"), {{"stage", "upload"}});
    Log::info(Log::Category::sync, QStringLiteral("Retrying"));
    scheduler.runUntilIdle();
    EXPECT_TRUE(crashlytics.calls.isEmpty());
    EXPECT_TRUE(
        systemLogTexts().contains(QStringLiteral("Crashlytics configured {enabled=false}")));
}

TEST_F(CrashReportingTest, AnOptOutStoredAsNumberOrTextIsHonoured) {
    for (const QVariant& off : {QVariant(qint64(0)), QVariant(QStringLiteral("NO"))}) {
        SCOPED_TRACE(off.toString().toStdString());
        defaults.setValue(CrashReportingService::preferenceKey(), off);
        EXPECT_FALSE(service.isCollectionEnabled());
    }
    defaults.setValue(CrashReportingService::preferenceKey(), QStringLiteral("YES"));
    EXPECT_TRUE(service.isCollectionEnabled());
}

TEST_F(CrashReportingTest, ErrorLineWithAnErrorRecordsThatErrorAfterItsKeys) {
    configureWithHooks();
    const LogError error(QStringLiteral("SyncError"), 7, QStringLiteral("Server refused"));
    Log::error(Log::Category::sync, QStringLiteral("Push failed"), error);
    EXPECT_TRUE(crashlytics.calls.isEmpty()) << "the hook must hand over to the main thread";
    scheduler.runUntilIdle();
    EXPECT_EQ(crashlytics.calls,
              QStringList({"log [sync] Push failed", "key last_error_category=sync",
                           "key last_error_message=Push failed", "record SyncError"}));
    ASSERT_EQ(crashlytics.recorded.size(), 1u);
    EXPECT_EQ(crashlytics.recorded[0], error);
}

TEST_F(CrashReportingTest, ErrorLineWithoutAnErrorRecordsOneOfItsOwn) {
    configureWithHooks();
    Log::error(Log::Category::auth, QStringLiteral("Token refresh failed"),
               {{"stage", "upload"}, {"feature", "x"}});
    scheduler.runUntilIdle();
    ASSERT_EQ(crashlytics.recorded.size(), 1u);
    EXPECT_EQ(crashlytics.recorded[0], LogError(QStringLiteral("com.vantu.penwick.auth"), 1,
                                                QStringLiteral("Token refresh failed")));
    EXPECT_EQ(crashlytics.keys.value("meta_stage"), QStringLiteral("upload"));
    EXPECT_EQ(crashlytics.keys.value("meta_feature"), QStringLiteral("x"));
}

// A later report must not carry an earlier error's context as its own.
TEST_F(CrashReportingTest, MetadataKeysOfAnEarlierErrorAreClearedByTheNext) {
    configureWithHooks();
    Log::error(Log::Category::sync, QStringLiteral("first"), {{"stage", "upload"}, {"doc", "a"}});
    Log::error(Log::Category::sync, QStringLiteral("second"), {{"stage", "download"}});
    Log::error(Log::Category::sync, QStringLiteral("third"));
    scheduler.runPending();
    EXPECT_FALSE(crashlytics.keys.contains("meta_stage"));
    EXPECT_FALSE(crashlytics.keys.contains("meta_doc"));
    const QString record = QStringLiteral("record com.vantu.penwick.sync");
    const qsizetype firstEnd = crashlytics.calls.indexOf(record);
    const qsizetype secondEnd = crashlytics.calls.indexOf(record, firstEnd + 1);
    const QStringList second = crashlytics.calls.mid(firstEnd + 1, secondEnd - firstEnd);
    EXPECT_TRUE(second.contains("key meta_stage=download"));
    EXPECT_TRUE(second.contains("key meta_doc=<removed>"));
}

TEST_F(CrashReportingTest, HooksFeedTheReporterLogAndKeysAndStopWhenTheServiceIsGone) {
    auto owned = std::make_unique<CrashReportingService>(
        defaults, [this] { return &crashlytics; }, environment);
    owned->configure();
    owned->installLogHooks(scheduler);
    scheduler.runUntilIdle();
    crashlytics.calls.clear();
    Log::info(Log::Category::workspace, QStringLiteral("Workspace restored"));
    scheduler.runUntilIdle();
    EXPECT_EQ(crashlytics.calls.mid(0, 2),
              QStringList({"log [workspace] Workspace restored",
                           "log [state:workspace] Workspace restored"}));
    EXPECT_EQ(crashlytics.keys.value("breadcrumb_count"), QStringLiteral("2"));
    EXPECT_TRUE(crashlytics.keys.value("recent_trail")
                    .endsWith(" -> [state:workspace] Workspace restored"));

    owned.reset();
    crashlytics.calls.clear();
    Log::error(Log::Category::workspace, QStringLiteral("after"));
    Log::info(Log::Category::workspace, QStringLiteral("after info"));
    scheduler.runUntilIdle();
    EXPECT_TRUE(crashlytics.calls.isEmpty());
}

// The reports name the system as a Linux user knows it: the distribution and its version from
// os-release (never the kernel's version), and how this build was delivered.
TEST(CrashReportingVersion, MissingVersionPartsReadUnknownAndTheSystemIsTheDistribution) {
    EXPECT_EQ((AppVersion{std::nullopt, QStringLiteral("87")}.display()),
              QStringLiteral("unknown (87)"));
    const CrashReportingService::Environment standard;
    QFile osRelease(QStringLiteral("/etc/os-release"));
    ASSERT_TRUE(osRelease.open(QIODevice::ReadOnly)) << "this system has no /etc/os-release";
    QString prettyName;
    for (const QByteArray& line : osRelease.readAll().split('\n')) {
        if (line.startsWith("PRETTY_NAME="))
            prettyName = QString::fromUtf8(line.mid(12)).remove(QLatin1Char('"'));
    }
    ASSERT_FALSE(prettyName.isEmpty());
    EXPECT_EQ(standard.systemVersion, prettyName);
    EXPECT_FALSE(standard.systemVersion.contains(QSysInfo::kernelVersion().section('-', 0, 0)));
    EXPECT_EQ(standard.distributionChannel, QStringLiteral("source"));
}

// The same binary runs from the build tree and from the Debian package: the package's file beside
// the program names its channel, and without one (or with anything but a word in it) the build's
// setting does.
TEST_F(CrashReportingTest, TheChannelIsThePackagesWhereItsFileLiesBesideTheProgram) {
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("penwick-app"));
    EXPECT_EQ(SystemFacts::distributionChannelOf(program), QStringLiteral("source"));
    const auto write = [&](const QByteArray& text) {
        QFile file(root.filePath(QStringLiteral("distribution-channel")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("deb\n");
    EXPECT_EQ(SystemFacts::distributionChannelOf(program), QStringLiteral("deb"));
    write("deb; rm -rf /\n");
    EXPECT_EQ(SystemFacts::distributionChannelOf(program), QStringLiteral("source"));
}

// The telemetry assembly builds both services unconfigured: nothing is resolved, made or sent
// until the start-up configures them, and then over the pieces it was given.
TEST_F(CrashReportingTest, TheAssemblyBuildsBothServicesUnconfigured) {
    EXPECT_FALSE(service.isConfigured());
    EXPECT_EQ(service.crashlytics(), nullptr);
    EXPECT_FALSE(telemetry.analytics->isConfigured());
    EXPECT_EQ(telemetry.analytics->client(), nullptr);
    telemetry.analytics->configure();
    EXPECT_EQ(telemetry.analytics->client(), nullptr) << "the assembly was given no client";

    defaults.setValue(CrashReportingService::preferenceKey(), false);
    service.configure();
    EXPECT_EQ(service.crashlytics(), &crashlytics);
    EXPECT_EQ(crashlytics.calls, QStringList({"collection=0"})) << "the given defaults decide";
}

// Configured over the local reporter, the service makes a crash of the program leave its report,
// labelled with the standard keys; with the preference off, a crash leaves nothing.
TEST_F(CrashReportingTest, ConfiguredLocalReporterWritesAReportWhenTheProgramCrashes) {
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const bool enabled : {true, false}) {
        QTemporaryDir reports;
        ASSERT_TRUE(reports.isValid());
        EXPECT_EXIT(
            {
                LocalCrashReporter::Options options;
                options.reportsDirectory = reports.path();
                options.clock = &SystemClock::instance();
                LocalCrashReporter reporter(options);
                LocalCrashlytics local(reporter);
                defaults.setValue(CrashReportingService::preferenceKey(), enabled);
                CrashReportingService configured(
                    defaults, [&local] { return &local; }, environment);
                configured.configure();
                std::raise(SIGSEGV);
            },
            ::testing::KilledBySignal(SIGSEGV), "");
        const QStringList crashes =
            QDir(reports.path()).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
        if (!enabled) {
            EXPECT_TRUE(crashes.isEmpty()) << "a report was written with collection off";
            continue;
        }
        ASSERT_EQ(crashes.size(), 1) << "the crash left no report";
        QFile file(reports.filePath(crashes.first()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("signal: 11 (SIGSEGV)")));
        EXPECT_TRUE(text.contains(QStringLiteral("app_version = 2.4.1 (87)"))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("build_config = release")));
    }
}

} // namespace
} // namespace penwick::test
