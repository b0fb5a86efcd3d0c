// Learn as a user meets it: the sidebar's Learn opens the lessons, one plays to its end (the user
// drags the position to near the end rather than watch it all), and after a restart its card
// still says it is completed.

#include "journey/Journey.h"

#include <QFile>

namespace penwick::test {
namespace {

class LearnJourney : public Journey {
protected:
    LearnJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // The lesson card of `title`, as the lessons grid shows it.
    std::optional<AccessibleNode> card(const QString& title) {
        std::optional<AccessibleNode> found;
        waitUntil([&] {
            for (const AccessibleNode& node : screen().showing()) {
                if (node.name.startsWith(title + QStringLiteral(". ")) && !node.extents.isEmpty())
                    found = node;
            }
            return found.has_value();
        });
        return found;
    }

    bool openLearn() {
        return desk().raise() && desk().clickNamed(QStringLiteral("Learn Penwick"));
    }
};

TEST_F(LearnJourney, ALessonPlayedToItsEndStaysCompletedAfterARestart) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(desk().raise());
    std::optional<AccessibleNode> sidebarLearn;
    ASSERT_TRUE(waitUntil([&] {
        for (const AccessibleNode& node : screen().showing()) {
            if (node.name == QLatin1String("Learn Penwick") && !node.extents.isEmpty())
                sidebarLearn = node;
        }
        return sidebarLearn.has_value();
    })) << "no Learn in the sidebar";
    clickAt(sidebarLearn->extents);

    const QString lesson = QStringLiteral("Meet HelperWick");
    std::optional<AccessibleNode> lessonCard = card(lesson);
    ASSERT_TRUE(lessonCard) << "no lesson card";
    EXPECT_FALSE(lessonCard->name.endsWith(QStringLiteral(". Completed"))) << "completed already";
    screenshot(QStringLiteral("1-lessons"));

    // The lesson opens and plays; its transcript shows beside the video.
    QElapsedTimer playing;
    playing.start();
    clickAt(lessonCard->extents);
    // The lesson opens on its poster; Play starts the video.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Play ") + lesson, 15000))
        << "the lesson did not open";
    const std::optional<AccessibleNode> position =
        screen().find(QStringLiteral("slider"), QStringLiteral("Position"), 15000);
    ASSERT_TRUE(position) << "no video player";
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Pause"), 15000))
        << "the lesson does not play";
    pause(1500);
    screenshot(QStringLiteral("2-playing"));

    // A click on the timeline near its end jumps there; the lesson plays out and says so.
    const QRect bar = position->extents;
    clickAt(QRect(bar.right() - qMax(8, bar.width() / 25), bar.center().y(), 1, 1));
    ASSERT_TRUE(desk().named(QStringLiteral("Lesson complete"), 30000)) << "the lesson never ended";
    timing(QStringLiteral("open and play to the end"), playing);
    screenshot(QStringLiteral("3-completed"));

    // Back in the grid the card says so, and the program keeps it in the user's preferences.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("All lessons")));
    lessonCard = card(lesson);
    ASSERT_TRUE(lessonCard);
    EXPECT_TRUE(lessonCard->name.endsWith(QStringLiteral(". Completed")))
        << qPrintable(lessonCard->name);
    ASSERT_TRUE(desk().quit());
    QFile preferences(desk().path(QStringLiteral("config/Penwick/preferences.json")));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_TRUE(preferences.readAll().contains("meet-helperwick"));

    // After a restart: the lesson is still completed, the others are not.
    desk().start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000))
        << "not signed in after a restart";
    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(waitUntil([&] {
        sidebarLearn.reset();
        for (const AccessibleNode& node : screen().showing()) {
            if (node.name == QLatin1String("Learn Penwick") && !node.extents.isEmpty())
                sidebarLearn = node;
        }
        return sidebarLearn.has_value();
    }));
    clickAt(sidebarLearn->extents);
    lessonCard = card(lesson);
    ASSERT_TRUE(lessonCard);
    EXPECT_TRUE(lessonCard->name.endsWith(QStringLiteral(". Completed")))
        << qPrintable(lessonCard->name);
    const std::optional<AccessibleNode> other = card(QStringLiteral("Translate"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->name.endsWith(QStringLiteral(". Completed")));
    screenshot(QStringLiteral("4-after-restart"));
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
