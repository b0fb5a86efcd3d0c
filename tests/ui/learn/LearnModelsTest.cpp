// The Learn models without widgets: the progress store, the overlay's visit (counters, dismiss
// methods, Escape, lesson order, completion, posters) and the lesson player (controls row, end of
// play, replay, close metrics, playback that fails), with a scripted playback and poster source.
#include "LearnFakes.h"

#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "settings/RecordingAnalytics.h"
#include "support/LogCapture.h"
#include "ui/learn/LearnOverlayViewModel.h"
#include "ui/learn/LearnProgressStore.h"
#include "ui/learn/LearnText.h"
#include "ui/learn/LessonPlayerViewModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace penwick;
using penwick::test::FakeLessonPlayback;
using penwick::test::FakePlaybackFactory;
using penwick::test::FakePosterSource;
using penwick::test::LogCapture;
using penwick::test::RecordingAnalytics;

namespace {

void dropDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------- catalogue and card texts

TEST(LearnCatalogueTest, ThreeLessonsInGridOrderWithTheirTranscripts) {
    const auto& lessons = LearnLesson::catalogue();
    ASSERT_EQ(lessons.size(), 3u);
    EXPECT_EQ(lessons[0].id, "meet-helperwick");
    EXPECT_EQ(lessons[0].posterTitle, QString("HelperWick"));
    EXPECT_EQ(lessons[0].durationSeconds, 50);
    EXPECT_EQ(lessons[0].transcript.size(), 11);
    EXPECT_EQ(lessons[1].id, "voice-dictation");
    EXPECT_FALSE(lessons[1].posterTitle.has_value());
    EXPECT_EQ(lessons[1].durationSeconds, 63);
    EXPECT_EQ(lessons[1].transcript.size(), 13);
    EXPECT_EQ(lessons[2].id, "translate");
    EXPECT_EQ(lessons[2].videoResourceName, "learn-translate");
    EXPECT_EQ(lessons[2].durationSeconds, 80);
    EXPECT_EQ(lessons[2].transcript.size(), 12);
    for (const auto& lesson : lessons) {
        for (const QString& line : lesson.transcript) {
            // Worded for this desktop: no other platform's keys or menus.
            EXPECT_FALSE(line.contains("Option") || line.contains("menu bar") ||
                         line.contains("fn "))
                << line.toStdString();
        }
    }
    EXPECT_EQ(LearnLesson::catalogueIndex("translate"), 2);
    EXPECT_FALSE(LearnLesson::catalogueIndex("nope").has_value());
}

TEST(LearnCardTextTest, DurationsAndAccessibilityLabel) {
    const struct {
        qint64 seconds;
        const char* text;
    } rows[] = {{0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {63, "1:03"}, {3725, "62:05"}};
    for (const auto& row : rows) {
        EXPECT_EQ(LearnText::duration(row.seconds), row.text) << row.seconds;
    }
    LearnLesson lesson = LearnLesson::catalogue()[2];
    lesson.durationSeconds = 80;
    EXPECT_EQ(LearnText::cardAccessibilityLabel(lesson, false),
              "Translate. " + lesson.subtitle + " 1:20");
    EXPECT_EQ(LearnText::cardAccessibilityLabel(lesson, true),
              "Translate. " + lesson.subtitle + " 1:20. Completed");
    EXPECT_EQ(LearnText::playButtonLabel(LearnLesson::catalogue()[1]), "Play Voice Dictation");
}

// ---------------------------------------------------------------- progress store

TEST(LearnProgressStoreTest, LoadsWhatTheKeyHolds) {
    const struct {
        const char* name;
        std::optional<QVariant> stored;
        int count;
    } rows[] = {
        {"absent", std::nullopt, 0},
        {"a string", QVariant(QString("translate")), 0},
        {"an array with a number", QVariant(QVariantList{QString("a"), qint64(3)}), 0},
        {"duplicates collapse", QVariant(QVariantList{QString("a"), QString("a"), QString("b")}),
         2},
        {"unknown ids count", QVariant(QVariantList{QString("gone-lesson")}), 1},
    };
    for (const auto& row : rows) {
        LogCapture log;
        UserDefaults defaults;
        if (row.stored) {
            defaults.setValue(LearnProgressStore::defaultsKey(), *row.stored);
        }
        LearnProgressStore store(defaults);
        EXPECT_EQ(store.completedCount(), row.count) << row.name;
        EXPECT_EQ(log.count(QString("Learn progress loaded {completed=%1}").arg(row.count)), 1)
            << row.name;
    }
}

TEST(LearnProgressStoreTest, MarksOnceAndReadsBackInANewStore) {
    LogCapture log;
    UserDefaults defaults;
    LearnProgressStore store(defaults);
    int notified = 0;
    QObject::connect(&store, &LearnProgressStore::completedLessonIDsChanged, [&] { ++notified; });
    int writes = 0;
    QObject::connect(&defaults, &UserDefaults::valueChanged, [&] { ++writes; });
    store.markCompleted("translate");
    store.markCompleted("translate");
    store.markCompleted("not-a-lesson");
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(log.count("Learn lesson completed {lesson=translate}"), 1);
    const auto saved = defaults.arrayValue(LearnProgressStore::defaultsKey());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), 2);

    LearnProgressStore again(defaults);
    EXPECT_TRUE(again.isCompleted("translate"));
    EXPECT_TRUE(again.isCompleted("not-a-lesson"));
    EXPECT_EQ(again.completedCount(), 2);
}

// ---------------------------------------------------------------- overlay

// Lesson files in a folder of their own: the first two lessons have a video, "translate" none
// unless asked.
class LearnOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        addVideo("learn-meet-helperwick");
        addVideo("learn-voice-dictation");
        m_store = std::make_unique<LearnProgressStore>(m_defaults);
    }
    void TearDown() override {
        m_overlay.reset();
        dropDeferredDeletes();
    }
    void addVideo(const QString& name) {
        QFile file(m_folder.path() + "/" + name + ".mp4");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a video");
    }
    LearnOverlayViewModel& overlay() {
        if (!m_overlay) {
            LearnDependencies deps;
            deps.progressStore = m_store.get();
            deps.analytics = &m_analytics.service;
            deps.scheduler = &m_scheduler;
            deps.playbackFactory = m_playbacks.factory();
            deps.posterSource = m_posters;
            deps.resourceRoot = m_folder.path();
            deps.desktopShortcut = m_desktopShortcut;
            m_overlay = std::make_unique<LearnOverlayViewModel>(deps, [this] { ++m_dismissals; });
        }
        return *m_overlay;
    }
    // Events named `name`, in order.
    std::vector<QVariantMap> events(const QString& name) const {
        std::vector<QVariantMap> out;
        for (const auto& [event, properties] : m_analytics.events()) {
            if (event == name) {
                out.push_back(properties.value_or(QVariantMap{}));
            }
        }
        return out;
    }
    QStringList eventNames() const {
        QStringList names;
        for (const auto& event : m_analytics.events()) {
            names << event.first;
        }
        return names;
    }
    const LearnLesson& lesson(int index) const {
        return LearnLesson::catalogue()[static_cast<std::size_t>(index)];
    }

    QTemporaryDir m_folder;
    VirtualScheduler m_scheduler;
    UserDefaults m_defaults;
    std::unique_ptr<LearnProgressStore> m_store;
    RecordingAnalytics m_analytics;
    FakePlaybackFactory m_playbacks;
    std::shared_ptr<FakePosterSource> m_posters = std::make_shared<FakePosterSource>();
    std::unique_ptr<LearnOverlayViewModel> m_overlay;
    // The overlay's session has the helper panel open by the desktop's shortcut.
    bool m_desktopShortcut = false;
    int m_dismissals = 0;
};

TEST_F(LearnOverlayTest, OpenedAndClosedEventsCarryTheVisit) {
    m_store->markCompleted("translate");
    overlay().appear();
    auto opened = events("Learn Opened");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["source"], "sidebar");
    EXPECT_EQ(opened[0]["lesson_count"].toInt(), 3);
    EXPECT_EQ(opened[0]["completed_count"].toInt(), 1);

    m_scheduler.advanceSeconds(2.5);
    overlay().openLesson(lesson(2));
    overlay().showGrid();
    overlay().openLesson(lesson(0));
    overlay().lessonCompleted(lesson(0));
    overlay().lessonCompleted(lesson(0));
    overlay().handleEscape();
    EXPECT_EQ(m_dismissals, 0);
    overlay().handleEscape();
    EXPECT_EQ(m_dismissals, 1);
    overlay().disappear();
    overlay().disappear();
    const auto closed = events("Learn Closed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]["dwell_ms"].toLongLong(), 2500);
    EXPECT_EQ(closed[0]["dismiss_method"], "escape");
    EXPECT_EQ(closed[0]["lessons_opened"].toInt(), 2);
    EXPECT_EQ(closed[0]["lessons_completed"].toInt(), 2);
    EXPECT_EQ(eventNames().last(), "Learn Closed");
}

TEST_F(LearnOverlayTest, DismissMethods) {
    const struct {
        const char* name;
        std::function<void(LearnOverlayViewModel&)> act;
        const char* method;
        int dismissals;
    } rows[] = {
        {"escape on the grid", [](auto& o) { o.handleEscape(); }, "escape", 1},
        {"close button", [](auto& o) { o.dismiss("close_button"); }, "close_button", 1},
        {"backdrop with a lesson open",
         [](auto& o) {
             o.openLesson(LearnLesson::catalogue()[0]);
             o.dismiss("backdrop");
         },
         "backdrop", 1},
        {"host removal", [](auto&) {}, "close_button", 0},
        {"escape in the player, then host removal",
         [](auto& o) {
             o.openLesson(LearnLesson::catalogue()[0]);
             o.handleEscape();
         },
         "close_button", 0},
    };
    for (const auto& row : rows) {
        m_overlay.reset();
        m_analytics.clear();
        m_dismissals = 0;
        overlay().appear();
        row.act(overlay());
        EXPECT_EQ(m_dismissals, row.dismissals) << row.name;
        overlay().disappear();
        const auto closed = events("Learn Closed");
        ASSERT_EQ(closed.size(), 1u) << row.name;
        EXPECT_EQ(closed[0]["dismiss_method"], row.method) << row.name;
    }
}

TEST_F(LearnOverlayTest, LessonOpenedFieldsAndNeighbours) {
    m_store->markCompleted("voice-dictation");
    overlay().appear();
    overlay().openLesson(lesson(2));
    ASSERT_NE(overlay().player(), nullptr);
    EXPECT_TRUE(overlay().player()->hasPrevious());
    EXPECT_FALSE(overlay().player()->hasNext());
    overlay().player()->previous();
    EXPECT_EQ(overlay().selectedLesson()->id, "voice-dictation");
    overlay().player()->previous();
    EXPECT_EQ(overlay().selectedLesson()->id, "meet-helperwick");
    EXPECT_FALSE(overlay().player()->hasPrevious());
    overlay().player()->next();
    EXPECT_EQ(overlay().selectedLesson()->id, "voice-dictation");

    const auto opened = events("Learn Lesson Opened");
    ASSERT_EQ(opened.size(), 4u);
    const struct {
        const char* id;
        int index;
        bool completed;
        bool video;
    } expected[] = {{"translate", 2, false, false},
                    {"voice-dictation", 1, true, true},
                    {"meet-helperwick", 0, false, true},
                    {"voice-dictation", 1, true, true}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(opened[i]["lesson_id"], expected[i].id);
        EXPECT_EQ(opened[i]["grid_index"].toInt(), expected[i].index);
        EXPECT_EQ(opened[i]["was_completed_before"].toBool(), expected[i].completed);
        EXPECT_EQ(opened[i]["has_video"].toBool(), expected[i].video);
        EXPECT_EQ(opened[i]["duration_seconds"].toInt(),
                  LearnLesson::catalogue()[expected[i].index].durationSeconds);
    }
    EXPECT_EQ(overlay().lessonsOpenedThisSession(), 4);
    // Each lesson left on the way was closed.
    EXPECT_EQ(events("Learn Lesson Closed").size(), 3u);
    EXPECT_FALSE(overlay().previousLesson("unknown").has_value());
    EXPECT_FALSE(overlay().nextLesson("unknown").has_value());
}

// In a Wayland session the helper panel opens by the desktop's shortcut running
// `penwick --toggle-helper`, and the lesson says so rather than Alt+Space, in the grid's lesson
// and in the one reached by Previous.
TEST_F(LearnOverlayTest, AWaylandSessionsLessonNamesTheDesktopsShortcut) {
    for (const bool desktopShortcut : {false, true}) {
        SCOPED_TRACE(desktopShortcut ? "Wayland" : "X11");
        m_overlay.reset();
        m_desktopShortcut = desktopShortcut;
        overlay().appear();
        overlay().openLesson(overlay().lessons()[1]);
        overlay().player()->previous();
        const QString transcript = overlay().selectedLesson()->transcript.join('\n');
        ASSERT_EQ(overlay().selectedLesson()->id, "meet-helperwick");
        EXPECT_EQ(transcript.contains("Alt+Space"), !desktopShortcut) << transcript.toStdString();
        EXPECT_EQ(transcript.contains("“penwick --toggle-helper”"), desktopShortcut);
        EXPECT_EQ(overlay().lessons()[0].transcript, overlay().selectedLesson()->transcript);
    }
}

TEST_F(LearnOverlayTest, CompletionMarksTheStoreAndCountsEveryReport) {
    overlay().appear();
    overlay().openLesson(lesson(0));
    overlay().player()->startPlayback();
    m_playbacks.last()->reportStarted();
    m_playbacks.last()->reportEnd();
    EXPECT_TRUE(m_store->isCompleted("meet-helperwick"));
    overlay().player()->replay();
    m_playbacks.last()->reportEnd();
    const auto completed = events("Learn Lesson Completed");
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_FALSE(completed[0]["was_already_completed"].toBool());
    EXPECT_EQ(completed[0]["new_completed_count"].toInt(), 1);
    EXPECT_TRUE(completed[1]["was_already_completed"].toBool());
    EXPECT_EQ(completed[1]["new_completed_count"].toInt(), 1);
    EXPECT_EQ(completed[1]["duration_seconds"].toInt(), 50);
    EXPECT_EQ(overlay().lessonsCompletedThisSession(), 2);
    // The overlay stays on the lesson.
    EXPECT_EQ(overlay().selectedLesson()->id, "meet-helperwick");
}

TEST_F(LearnOverlayTest, PostersOneAtATimeSkippingLessonsWithoutVideo) {
    overlay().appear();
    ASSERT_EQ(m_posters->pending.size(), 1u);
    EXPECT_EQ(m_posters->pending[0].lessonId, "meet-helperwick");
    EXPECT_DOUBLE_EQ(m_posters->pending[0].seconds, 3.0);
    overlay().openLesson(lesson(1));
    m_posters->answer(std::nullopt); // no frame: no entry, and the next lesson's turn
    EXPECT_FALSE(overlay().poster("meet-helperwick").has_value());
    ASSERT_EQ(m_posters->pending.size(), 1u);
    EXPECT_EQ(m_posters->pending[0].lessonId, "voice-dictation");
    m_posters->answer(FakePosterSource::picture());
    EXPECT_TRUE(overlay().poster("voice-dictation").has_value());
    // The open player picks its poster up.
    EXPECT_FALSE(overlay().player()->poster().isNull());
    // "translate" has no video here: never asked for.
    EXPECT_EQ(m_posters->requests, 2);
    EXPECT_TRUE(m_posters->pending.empty());
}

TEST_F(LearnOverlayTest, PostersArrivingAfterCloseAreDroppedAndTheNextVisitAsksAgain) {
    overlay().appear();
    overlay().disappear();
    ASSERT_EQ(m_posters->pending.size(), 1u);
    m_posters->answer(FakePosterSource::picture());
    EXPECT_FALSE(overlay().poster("meet-helperwick").has_value());
    EXPECT_TRUE(m_posters->pending.empty()); // the closed visit asks for nothing more

    m_overlay.reset(); // a new visit is a new overlay
    overlay().appear();
    ASSERT_EQ(m_posters->pending.size(), 1u);
    EXPECT_EQ(m_posters->pending[0].lessonId, "meet-helperwick");
    // An answer to a request of an overlay that is gone reaches nothing.
    auto lateAnswer = std::move(m_posters->pending[0].done);
    m_posters->pending.clear();
    m_overlay.reset();
    lateAnswer(FakePosterSource::picture());
}

// ---------------------------------------------------------------- player

class LessonPlayerTest : public LearnOverlayTest {
protected:
    std::unique_ptr<LessonPlayerViewModel> makePlayer(LearnLesson lesson, bool previous = false,
                                                      bool next = false) {
        LessonPlayerViewModel::Inputs inputs;
        inputs.lesson = std::move(lesson);
        inputs.onCompleted = [this] { ++m_completions; };
        if (previous) {
            inputs.onPrevious = [this] { ++m_previous; };
        }
        if (next) {
            inputs.onNext = [this] { ++m_next; };
        }
        return std::make_unique<LessonPlayerViewModel>(std::move(inputs), &m_analytics.service,
                                                       m_playbacks.factory(), m_folder.path());
    }
    int m_completions = 0;
    int m_previous = 0;
    int m_next = 0;
};

TEST_F(LessonPlayerTest, ControlsRowRule) {
    LearnLesson bare = lesson(0);
    bare.transcript.clear();
    const struct {
        const char* name;
        bool transcript, previous, next, finished, shown;
    } rows[] = {
        {"nothing", false, false, false, false, false},
        {"transcript only", true, false, false, false, true},
        {"previous only", false, true, false, false, true},
        {"next only", false, false, true, false, true},
        {"finished only", false, false, false, true, true},
    };
    for (const auto& row : rows) {
        auto player = makePlayer(row.transcript ? lesson(0) : bare, row.previous, row.next);
        if (row.finished) {
            player->startPlayback();
            m_playbacks.last()->reportEnd();
        }
        EXPECT_EQ(player->controlsRowShown(), row.shown) << row.name;
        player->toggleTranscript();
        EXPECT_EQ(player->transcriptPanelShown(), row.transcript) << row.name;
    }
}

TEST_F(LessonPlayerTest, PlaybackStartsOnceAndIsReportedWhenItReallyPlays) {
    LogCapture log;
    auto player = makePlayer(lesson(1));
    EXPECT_EQ(player->videoFace(), LessonVideoFace::poster);
    player->startPlayback();
    player->startPlayback();
    ASSERT_EQ(m_playbacks.count(), 1);
    EXPECT_EQ(m_playbacks.last()->plays, 1);
    EXPECT_EQ(player->videoFace(), LessonVideoFace::video);
    // Nothing is reported before the file really plays.
    EXPECT_TRUE(events("Learn Lesson Playback Started").empty());
    EXPECT_FALSE(player->didStartPlayback());
    m_playbacks.last()->reportStarted();
    const auto started = events("Learn Lesson Playback Started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["lesson_id"], "voice-dictation");
    EXPECT_EQ(started[0]["duration_seconds"].toInt(), 63);
    EXPECT_FALSE(started[0]["is_replay"].toBool());
    EXPECT_TRUE(player->didStartPlayback());
    EXPECT_EQ(log.count("Learn lesson playback started {lesson=voice-dictation}"), 1);
}

TEST_F(LessonPlayerTest, AFileThatCannotPlayShowsTheUnplayableFaceAndLogsOnce) {
    LogCapture log;
    auto player = makePlayer(lesson(0));
    player->startPlayback();
    m_playbacks.last()->reportFailure("Invalid data found when processing input");
    m_playbacks.last()->reportFailure("again");
    m_playbacks.last()->reportStarted(); // too late to count
    EXPECT_EQ(player->videoFace(), LessonVideoFace::unplayable);
    EXPECT_TRUE(events("Learn Lesson Playback Started").empty());
    EXPECT_EQ(log.count("Learn lesson playback started"), 0);
    EXPECT_EQ(log.count("Learn lesson video cannot be played"), 1);
    EXPECT_FALSE(player->didStartPlayback());
    m_playbacks.last()->reportEnd();
    EXPECT_EQ(m_completions, 0);
}

TEST_F(LessonPlayerTest, MissingVideoShowsThePlaceholderAndStartsNothing) {
    auto player = makePlayer(lesson(2));
    EXPECT_EQ(player->videoFace(), LessonVideoFace::placeholder);
    player->startPlayback();
    EXPECT_EQ(m_playbacks.count(), 0);
    EXPECT_TRUE(m_analytics.events().empty());
}

TEST_F(LessonPlayerTest, EndOncePerPlayThroughAndReplay) {
    LogCapture log;
    auto player = makePlayer(lesson(0));
    player->startPlayback();
    FakeLessonPlayback* playback = m_playbacks.last();
    playback->reportStarted();
    playback->reportEnd();
    playback->reportEnd();
    EXPECT_TRUE(player->didFinish());
    EXPECT_EQ(m_completions, 1);
    EXPECT_EQ(log.count("Learn lesson played to end {lesson=meet-helperwick}"), 1);

    log.clear();
    player->replay();
    EXPECT_FALSE(player->didFinish());
    EXPECT_TRUE(player->didStartPlayback());
    EXPECT_EQ(playback->seeks, 1);
    EXPECT_EQ(playback->plays, 2);
    EXPECT_EQ(m_playbacks.count(), 1);
    EXPECT_TRUE(log.lines("ui").isEmpty()) << log.lines("ui").join("; ").toStdString();
    const auto started = events("Learn Lesson Playback Started");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_TRUE(started[1]["is_replay"].toBool());
    playback->reportEnd();
    EXPECT_EQ(m_completions, 2);
    EXPECT_EQ(log.count("Learn lesson played to end"), 1);

    // Another playback's end means nothing to this player.
    FakeLessonPlayback other(QUrl("file:///other.mp4"));
    other.reportEnd();
    EXPECT_EQ(m_completions, 2);
}

TEST_F(LessonPlayerTest, TranscriptToggleAndNeighbourCallbacks) {
    auto player = makePlayer(lesson(1), true, true);
    player->toggleTranscript();
    player->toggleTranscript();
    const auto toggled = events("Learn Transcript Toggled");
    ASSERT_EQ(toggled.size(), 2u);
    EXPECT_TRUE(toggled[0]["shown"].toBool());
    EXPECT_FALSE(toggled[1]["shown"].toBool());
    EXPECT_EQ(toggled[0]["lesson_id"], "voice-dictation");
    player->next();
    player->previous();
    EXPECT_EQ(m_next, 1);
    EXPECT_EQ(m_previous, 1);
    EXPECT_FALSE(player->showTranscript());
}

TEST_F(LessonPlayerTest, CloseMetrics) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double current;
        qint64 duration;
        int seconds, percent;
    } rows[] = {{25.9, 50, 25, 50}, {70, 63, 70, 100}, {nan, 50, 0, 0},
                {inf, 50, 0, 0},    {-3, 50, 0, 0},    {0, 50, 0, 0},
                {12.7, 0, 12, 0},   {12.7, -5, 12, 0}, {49.99, 50, 49, 98}};
    for (const auto& row : rows) {
        const auto [seconds, percent] =
            LessonPlayerViewModel::closeMetrics(row.current, row.duration);
        EXPECT_EQ(seconds, row.seconds) << row.current << "/" << row.duration;
        EXPECT_EQ(percent, row.percent) << row.current << "/" << row.duration;
    }
}

TEST_F(LessonPlayerTest, DisappearReportsOnceThenStopsAndReleasesThePlayback) {
    {
        auto player = makePlayer(lesson(0));
        player->handleDisappear();
        const auto closed = events("Learn Lesson Closed");
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(closed[0]["seconds_watched"].toInt(), 0);
        EXPECT_EQ(closed[0]["percent_watched"].toInt(), 0);
        EXPECT_FALSE(closed[0]["did_finish"].toBool());
        EXPECT_FALSE(closed[0]["did_start_playback"].toBool());
    }
    m_analytics.clear();
    auto player = makePlayer(lesson(0));
    player->startPlayback();
    QPointer<FakeLessonPlayback> playback = m_playbacks.last();
    playback->reportStarted();
    playback->reportEnd();
    player->replay();
    playback->time = 25.9;
    player->handleDisappear();
    player->handleDisappear();
    EXPECT_TRUE(playback.isNull());
    EXPECT_EQ(player->playback(), nullptr);
    const auto closed = events("Learn Lesson Closed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]["lesson_id"], "meet-helperwick");
    EXPECT_EQ(closed[0]["duration_seconds"].toInt(), 50);
    EXPECT_EQ(closed[0]["seconds_watched"].toInt(), 25);
    EXPECT_EQ(closed[0]["percent_watched"].toInt(), 50);
    EXPECT_FALSE(closed[0]["did_finish"].toBool());
    EXPECT_TRUE(closed[0]["did_start_playback"].toBool());
    // Gone for good: starting again makes nothing.
    player->startPlayback();
    EXPECT_EQ(m_playbacks.count(), 1);
}

} // namespace
