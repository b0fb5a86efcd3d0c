#include "settings/CatalogueValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace penwick;

TEST(CatalogueValuesTest, RewriteSubtoolsByRawValueAndCategory) {
    EXPECT_EQ(RewriteSubtools::fromRawValue(u"closeTicket"), RewriteSubtool::closeTicket);
    EXPECT_EQ(RewriteSubtools::fromRawValue(u"close_ticket"), std::nullopt);
    EXPECT_EQ(RewriteSubtools::fromRawValue(u"CloseTicket"), std::nullopt);

    const auto polish = RewriteSubtools::subtools(RewriteCategory::polish);
    EXPECT_EQ(polish,
              (std::vector<RewriteSubtool>{RewriteSubtool::proofread, RewriteSubtool::friendly,
                                           RewriteSubtool::shorten}));
    const auto scenarios = RewriteSubtools::subtools(RewriteCategory::scenarios);
    EXPECT_EQ(scenarios.size(), 7u);
    std::set<RewriteSubtool> both(polish.begin(), polish.end());
    both.insert(scenarios.begin(), scenarios.end());
    EXPECT_EQ(both.size(), 10u);

    EXPECT_EQ(RewriteSubtools::scenarioTemplateID(RewriteSubtool::shorten), std::nullopt);
    EXPECT_EQ(RewriteSubtools::scenarioTemplateID(RewriteSubtool::howTo), "reply-scenario-how-to");
    EXPECT_EQ(RewriteSubtools::title(RewriteSubtool::howTo), "How-To");
    for (RewriteSubtool s : RewriteSubtools::all()) {
        EXPECT_EQ(RewriteSubtools::fromRawValue(RewriteSubtools::rawValue(s)), s);
    }
    EXPECT_EQ(rewriteCategoryFromRawValue(u"polish"), RewriteCategory::polish);
}

TEST(CatalogueValuesTest, LessonEqualityAndVideoLookup) {
    LearnLesson a{"intro",       "Intro",       "Start here", 90,
                  "intro-video", "lesson-icon", std::nullopt, {"one", "two"}};
    LearnLesson b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.transcript[1] = "three";
    EXPECT_NE(a, b);
    b = a;
    b.posterTitle = QString();
    EXPECT_NE(a, b);

    QTemporaryDir dir;
    EXPECT_FALSE(a.hasVideo(dir.path()));
    QFile video(dir.filePath("intro-video.mp4"));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    video.close();
    EXPECT_TRUE(a.hasVideo(dir.path()));
}
