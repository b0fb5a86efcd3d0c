#include "settings/DailyActivityTracker.h"

#include "foundation/VirtualScheduler.h"

#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

const QString kKey = QStringLiteral("com.vantu.penwick.dailyActivity");

QDateTime local(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
}

QJsonObject storedRecord(const UserDefaults& d) {
    return QJsonDocument::fromJson(d.dataValue(kKey).value_or(QByteArray())).object();
}

void store(UserDefaults& d, const QByteArray& json) {
    d.setValue(kKey, json);
}

} // namespace

TEST(DailyActivityTrackerTest, FirstLaunchCountsFromZero) {
    test::LogCapture log;
    UserDefaults d;
    VirtualScheduler clock(local(10, 9, 0));
    DailyActivityTracker tracker(d, clock);
    EXPECT_EQ(tracker.templatesUsedToday(), 0);
    tracker.recordTemplateUse();
    EXPECT_EQ(log.lines("infoBar"),
              QStringList(
                  {"DailyActivityTracker initialized {edits=0, templatesUsed=0}",
                   "Day changed — resetting daily activity counters {previous=, today=2026-03-10}",
                   "Template use recorded {total=1}"}));
    const QJsonObject record = storedRecord(d);
    EXPECT_EQ(record.value("dateString").toString(), "2026-03-10");
    EXPECT_EQ(record.value("templatesUsed").toInteger(), 1);
    EXPECT_EQ(record.value("edits").toInteger(), 0);
}

TEST(DailyActivityTrackerTest, StoredRecordsAcrossDaysAndMidnight) {
    test::LogCapture log;
    UserDefaults d;
    store(d, R"({"dateString":"2026-03-10","templatesUsed":4,"edits":2})");
    VirtualScheduler clock(local(10, 23, 58));
    {
        DailyActivityTracker today(d, clock);
        EXPECT_EQ(today.templatesUsedToday(), 4);
        EXPECT_EQ(today.editsToday(), 2);
        today.recordEdit();
        EXPECT_EQ(storedRecord(d).value("edits").toInteger(), 3);
        EXPECT_EQ(log.lines("infoBar").last(), "Edit recorded {total=3}");

        // Left running across midnight: yesterday's counts stay until the next event.
        clock.advanceSeconds(5 * 60);
        EXPECT_EQ(today.editsToday(), 3);
        today.recordTemplateUse();
        EXPECT_EQ(today.templatesUsedToday(), 1);
        EXPECT_EQ(today.editsToday(), 0);
        EXPECT_EQ(today.lastDateString(), "2026-03-11");
        EXPECT_TRUE(log.lines("infoBar").contains("Day changed — resetting daily activity counters "
                                                  "{previous=2026-03-10, today=2026-03-11}"));
    }

    // A later launch on another day starts at zero but remembers the old day until an event.
    store(d, R"({"dateString":"2026-03-01","templatesUsed":9,"edits":1})");
    DailyActivityTracker later(d, clock);
    EXPECT_EQ(later.templatesUsedToday(), 0);
    EXPECT_EQ(later.lastDateString(), "2026-03-01");
    later.recordTemplateUse();
    EXPECT_EQ(storedRecord(d).value("templatesUsed").toInteger(), 1);
    EXPECT_EQ(storedRecord(d).value("dateString").toString(), "2026-03-11");
}

TEST(DailyActivityTrackerTest, UnreadableRecordsStartAtZero) {
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray(R"({"dateString":"2026-03-10","templatesUsed":4})"),
          QByteArray(R"({"dateString":"2026-03-10","templatesUsed":"4","edits":1})"),
          QByteArray(R"({"dateString":7,"templatesUsed":4,"edits":1})"),
          QByteArray(R"({"dateString":"2026-03-10","templatesUsed":1e300,"edits":1})"),
          QByteArray(
              R"({"dateString":"2026-03-10","templatesUsed":4,"edits":9223372036854775808})"),
          QByteArray(R"({"dateString":"2026-03-10","templatesUsed":-1e19,"edits":1})")}) {
        UserDefaults d;
        store(d, bad);
        VirtualScheduler clock(local(10, 12, 0));
        DailyActivityTracker tracker(d, clock);
        EXPECT_EQ(tracker.templatesUsedToday(), 0) << bad.constData();
        EXPECT_EQ(tracker.lastDateString(), "") << bad.constData();
        tracker.recordEdit();
        EXPECT_EQ(storedRecord(d).value("edits").toInteger(), 1) << bad.constData();
    }
}
