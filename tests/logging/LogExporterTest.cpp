#include "LogFixture.h"

#include "logging/LogExporter.h"

#include <QLocale>
#include <QTemporaryDir>

namespace penwick::test {
namespace {

class LogExporterTest : public ::testing::Test {
protected:
    LogExporter exporter() {
        return LogExporter(
            {current, &scheduler, AppVersion{QStringLiteral("2.4.1"), QStringLiteral("87")},
             QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0"), QTimeZone::utc()});
    }
    void addEntry(double hoursAgo, LogType type, const QString& category, const QString& message,
                  const QString& subsystem = QStringLiteral("com.vantu.penwick")) {
        const qint64 at =
            scheduler.currentDateTime().toMSecsSinceEpoch() - qint64(hoursAgo * 3600 * 1000);
        current->append(LogEntry{at, type, subsystem, category, message});
    }
    QStringList exportedLines() { return exporter().exportText().split(QLatin1Char('\n')); }

    VirtualScheduler scheduler{QDateTime(QDate(2026, 3, 2), QTime(9, 15, 2, 123), Qt::UTC)};
    LogEntryStore store;
    LogEntryStore* current = &store;
};

TEST_F(LogExporterTest, WithoutEntriesTheHeaderIsFollowedByTheTwoNoEntryLines) {
    addEntry(1, LogType::info, "auth", "from a library", "org.freedesktop.other");
    addEntry(25, LogType::info, "auth", "too old");
    const QStringList lines = exportedLines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("Penwick Logs"));
    EXPECT_EQ(lines[1], QStringLiteral("Exported: 2026-03-02 09:15:02.123"));
    EXPECT_EQ(lines[2], QStringLiteral("App Version: 2.4.1 (87)"));
    EXPECT_EQ(lines[3], QStringLiteral("Linux: Debian GNU/Linux 12 (bookworm), kernel 6.1.0"));
    EXPECT_EQ(lines[4], QString(80, QLatin1Char('=')));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[6], QStringLiteral("No log entries found for the last 24 hours."));
    EXPECT_EQ(lines[7],
              QStringLiteral("Tip: Penwick keeps the last day of its log, across restarts; "
                             "debug lines only when PENWICK_LOG_LEVEL=debug is set. Every line "
                             "also goes to the terminal that started Penwick, or to the systemd "
                             "journal (journalctl --user)."));
    EXPECT_FALSE(exporter().exportText().endsWith(QLatin1Char('\n')));
}

TEST_F(LogExporterTest, EntriesOfTheLastDayAreListedWithTheirLabels) {
    addEntry(25, LogType::info, "auth", "too old");
    addEntry(23, LogType::info, "auth", "Sign-in succeeded");
    addEntry(2, LogType::notice, "editor", "Link insertion blocked");
    addEntry(1, LogType::debug, "ai", "interpretMarkdown done");
    addEntry(0.5, LogType::error, "sync", "Upload failed {stage=upload}");
    addEntry(0, LogType::fault, "audit", "Skipping audit entry");
    const QStringList lines = exportedLines();
    EXPECT_EQ(lines.mid(6),
              QStringList({
                  "[2026-03-01 10:15:02.123] [INFO ] [auth] Sign-in succeeded",
                  "[2026-03-02 07:15:02.123] [NOTE ] [editor] Link insertion blocked",
                  "[2026-03-02 08:15:02.123] [DEBUG] [ai] interpretMarkdown done",
                  "[2026-03-02 08:45:02.123] [ERROR] [sync] Upload failed {stage=upload}",
                  "[2026-03-02 09:15:02.123] [FAULT] [audit] Skipping audit entry",
              }));
}

TEST_F(LogExporterTest, EntriesComeOutInTimeOrderWhateverOrderTheyWereWrittenIn) {
    addEntry(1, LogType::info, "sync", "written first, an hour ago");
    addEntry(2, LogType::info, "sync", "written second, two hours ago");
    addEntry(1, LogType::info, "sync", "written third, an hour ago");
    EXPECT_EQ(exportedLines().mid(6),
              QStringList({"[2026-03-02 07:15:02.123] [INFO ] [sync] written second, two hours ago",
                           "[2026-03-02 08:15:02.123] [INFO ] [sync] written first, an hour ago",
                           "[2026-03-02 08:15:02.123] [INFO ] [sync] written third, an hour ago"}));
}

TEST_F(LogExporterTest, AMessageWithLineBreaksStaysOneEntryLine) {
    const QString forged = QStringLiteral("[2026-03-02 09:15:02.123] [INFO ] [auth] x");
    const std::vector<std::pair<QString, QString>> table = {
        {"failed\n" + forged + "\r", "failed\\n" + forged + "\\r"},
        {QStringLiteral("failed\u2028") + forged, "failed\\u2028" + forged},
        {QStringLiteral("failed\u2029") + forged, "failed\\u2029" + forged},
        {QStringLiteral("failed\u0085") + forged, "failed\\u0085" + forged},
        {"failed\v\f" + forged, "failed\\v\\f" + forged},
    };
    for (const auto& [message, written] : table) {
        store.clear();
        addEntry(0, LogType::error, "sync", message);
        const QStringList lines = exportedLines();
        ASSERT_EQ(lines.size(), 7) << written.toStdString();
        EXPECT_EQ(lines[6], "[2026-03-02 09:15:02.123] [ERROR] [sync] " + written);
    }
}

TEST_F(LogExporterTest, EntriesTheLogShedAreCountedInALineOfTheirOwn) {
    struct Case {
        int shedInWindow;
        QString line;
    };
    for (const Case& c : {Case{1, "… 1 earlier entry was left out to keep the log within its "
                                  "size limit."},
                          Case{4, "… 4 earlier entries were left out to keep the log within its "
                                  "size limit."}}) {
        LogEntryStore small(3);
        current = &small;
        // Shed too, but older than a day or of another subsystem: not counted.
        addEntry(30, LogType::info, "sync", "old");
        addEntry(20, LogType::info, "sync", "library", "org.freedesktop.other");
        for (int i = 0; i < c.shedInWindow + 3; ++i) {
            addEntry(10 - i, LogType::info, "sync", QString::number(i));
        }
        const QStringList lines = exportedLines();
        ASSERT_EQ(lines.size(), 10) << c.shedInWindow;
        EXPECT_EQ(lines[6], c.line);
        EXPECT_TRUE(lines[7].endsWith("] [sync] " + QString::number(c.shedInWindow)));
    }
}

// A user restarts after a problem, then exports: the day of the earlier runs comes from the
// archive on disk, this run's from its own store, each line once.
TEST_F(LogExporterTest, AnExportAfterARestartHoldsTheDayOfEarlierRuns) {
    QTemporaryDir dir;
    const qint64 now = scheduler.currentDateTime().toMSecsSinceEpoch();
    const auto at = [now](double hoursAgo) { return now - qint64(hoursAgo * 3600 * 1000); };
    {
        LogArchive before(dir.path(), LogArchive::kDefaultMaxBytes, QStringLiteral("run-1"));
        for (const auto& [hours, message] :
             {std::pair{25.0, "too old"}, std::pair{3.0, "Upload failed before the restart"}})
            before.append(LogEntry{at(hours), LogType::error, QStringLiteral("com.vantu.penwick"),
                                   QStringLiteral("sync"), QString::fromUtf8(message)});
    }
    LogArchive archive(dir.path(), LogArchive::kDefaultMaxBytes, QStringLiteral("run-2"));
    const LogEntry thisRun{at(1), LogType::info, QStringLiteral("com.vantu.penwick"),
                           QStringLiteral("app"), QStringLiteral("App launched")};
    archive.append(thisRun);
    store.append(thisRun);
    const LogExporter withArchive({current, &scheduler,
                                   AppVersion{QStringLiteral("2.4.1"), QStringLiteral("87")},
                                   QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0"),
                                   QTimeZone::utc(), &archive});
    EXPECT_EQ(withArchive.exportText().split(QLatin1Char('\n')).mid(6),
              QStringList({"[2026-03-02 06:15:02.123] [ERROR] [sync] Upload failed before the "
                           "restart",
                           "[2026-03-02 08:15:02.123] [INFO ] [app] App launched"}));
}

TEST_F(LogExporterTest, MissingVersionPartsReadUnknown) {
    EXPECT_EQ((AppVersion{std::nullopt, QStringLiteral("87")}.display()),
              QStringLiteral("unknown (87)"));
    EXPECT_EQ((AppVersion{QStringLiteral("2.4.1"), QString()}.display()),
              QStringLiteral("2.4.1 (unknown)"));
}

TEST_F(LogExporterTest, TimestampsIgnoreTheUserLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    addEntry(0, LogType::info, "ui", "shown");
    const QString text = exporter().exportText();
    QLocale::setDefault(previous);
    EXPECT_TRUE(text.contains(QStringLiteral("[2026-03-02 09:15:02.123] [INFO ] [ui] shown")));
}

// The whole path: a line written through Log::log is exported with its metadata suffix.
TEST_F(LogFixture, ExportHoldsLinesOfLogWithTheirSuffix) {
    Log::warning(Log::Category::settings, QStringLiteral("Unknown trigger prefix"),
                 {{"value", "?"}});
    Log::info(Log::Category::auth, QStringLiteral("Signed in"));
    const QStringList lines =
        Log::exportRecentLogs(SystemClock::instance()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(
        lines[6].endsWith(QStringLiteral("] [NOTE ] [settings] Unknown trigger prefix {value=?}")));
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral("] [INFO ] [auth] Signed in")));
}

} // namespace
} // namespace penwick::test
