#include "settings/ActivationTracker.h"

#include "RecordingAnalytics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

QVariantList raws(std::initializer_list<const char*> names) {
    QVariantList out;
    for (const char* n : names) {
        out.append(QString::fromLatin1(n));
    }
    return out;
}

QSet<QString> storedMilestones(const UserDefaults& d) {
    QSet<QString> out;
    for (const QVariant& v :
         d.arrayValue(QStringLiteral("activation_completed_milestones")).value_or(QVariantList())) {
        out.insert(v.toString());
    }
    return out;
}

} // namespace

TEST(ActivationTrackerTest, EmptyDefaultsLoadQuietly) {
    test::LogCapture log;
    UserDefaults d;
    ActivationTracker tracker(d);
    EXPECT_TRUE(tracker.completedMilestones().isEmpty());
    EXPECT_FALSE(tracker.isDismissed());
    EXPECT_FALSE(tracker.isActivated());
    EXPECT_EQ(
        log.lines("ui"),
        QStringList({"Activation state loaded {activated=false, completed=0, dismissed=false}"}));
    EXPECT_TRUE(d.keys().isEmpty());
}

TEST(ActivationTrackerTest, UnknownStoredNamesAreDropped) {
    UserDefaults d;
    d.setValue(QStringLiteral("activation_completed_milestones"),
               raws({"templateCreated", "somethingElse", "helperWickUsed"}));
    ActivationTracker tracker(d);
    EXPECT_EQ(tracker.completedMilestones(),
              (QSet<ActivationMilestone>{ActivationMilestone::templateCreated,
                                         ActivationMilestone::helperWickUsed}));
}

TEST(ActivationTrackerTest, CompletingRecordsOnceAndReportsPosition) {
    test::RecordingAnalytics analytics;
    UserDefaults d;
    ActivationTracker tracker(d);
    tracker.setAnalyticsService(&analytics.service);

    tracker.complete(ActivationMilestone::templateCreated);
    tracker.complete(ActivationMilestone::templateCreated);
    ASSERT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(analytics.events()[0].first, "Activation Milestone Completed");
    EXPECT_EQ(*analytics.events()[0].second, (QVariantMap{{"milestone_name", "templateCreated"},
                                                          {"milestone_index", qint64(2)},
                                                          {"milestones_completed_count", qint64(1)},
                                                          {"is_fully_activated", false}}));
    EXPECT_EQ(storedMilestones(d), QSet<QString>({"templateCreated"}));
    EXPECT_EQ(d.intValue(QStringLiteral("activation_milestone_total")), 6);

    for (ActivationMilestone m : allActivationMilestones()) {
        tracker.complete(m);
    }
    EXPECT_EQ(analytics.events().size(), 6u);
    EXPECT_EQ(analytics.events().back().second->value("milestones_completed_count"), qint64(6));
    EXPECT_EQ(analytics.events().back().second->value("is_fully_activated"), true);
    EXPECT_EQ(storedMilestones(d).size(), 6);
}

TEST(ActivationTrackerTest, GraduatedUsersGetNewMilestones) {
    struct Case {
        const char* name;
        bool activated;
        std::optional<qint64> total;
        int completed;
        bool expectAll;
    };
    const std::vector<Case> table = {
        {"five of five", true, 5, 5, true},
        {"total zero", true, 0, 3, true},
        {"total absent", true, std::nullopt, 2, true},
        {"not activated", false, 5, 5, false},
        {"five of six", true, 6, 5, false},
        {"negative total", true, -1, 5, false},
        {"nothing completed", true, 0, 0, false},
    };
    for (const Case& c : table) {
        test::LogCapture log;
        UserDefaults d;
        QVariantList stored;
        for (int i = 0; i < c.completed; ++i) {
            stored.append(rawValue(allActivationMilestones()[static_cast<std::size_t>(i)]));
        }
        if (c.completed > 0) {
            d.setValue(QStringLiteral("activation_completed_milestones"), stored);
        }
        d.setValue(QStringLiteral("activation_checklist_activated"), c.activated);
        if (c.total) {
            d.setValue(QStringLiteral("activation_milestone_total"), *c.total);
        }
        ActivationTracker tracker(d);
        EXPECT_EQ(tracker.completedMilestones().size(), c.expectAll ? 6 : c.completed) << c.name;
        const QStringList lines = log.lines("ui");
        if (c.expectAll) {
            EXPECT_EQ(d.intValue(QStringLiteral("activation_milestone_total")), 6) << c.name;
            EXPECT_EQ(storedMilestones(d).size(), 6) << c.name;
            ASSERT_EQ(lines.size(), 3) << c.name;
            EXPECT_EQ(lines[1], "Activation: auto-completed new milestones for graduated user");
            EXPECT_TRUE(lines[2].contains("completed=6")) << c.name;
        } else {
            EXPECT_EQ(lines.size(), 1) << c.name;
        }
    }
}

TEST(ActivationTrackerTest, ChecklistFlagsReadAsBooleans) {
    UserDefaults d;
    d.setValue(QStringLiteral("activation_checklist_activated"), qint64(1));
    d.setValue(QStringLiteral("activation_checklist_dismissed"), QStringLiteral("YES"));
    ActivationTracker tracker(d);
    EXPECT_TRUE(tracker.isActivated());
    EXPECT_TRUE(tracker.isDismissed());
}
