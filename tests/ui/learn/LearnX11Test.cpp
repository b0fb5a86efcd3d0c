// Learn on a real X display, driven with xdotool: the grid with posters from the shipped videos,
// a lesson played to its end and remembered after a restart, the placeholder, Escape and the
// focus scope, and the analytics file. Screenshots of the grid, the player with its transcript
// and the placeholder go to PENWICK_LEARN_SCREENS (tools/lessons uses the grid).
#include "LearnTestWindow.h"

#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "logging/AnalyticsService.h"
#include "platform/cloud/AnalyticsSink.h"
#include "support/X11Pointer.h"
#include "support/X11TestUtil.h"
#include "ui/learn/LearnLessonPlayerView.h"
#include "ui/learn/LearnProgressStore.h"
#include "ui/learn/LessonPlayerViewModel.h"
#include "ui/learn/PWLessonCard.h"
#include "ui/learn/PWLessonVideoPlayerView.h"

#include <QApplication>
#include <QAudioDevice>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaDevices>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::LearnTestWindow;
using penwick::test::movePointer;
using penwick::test::waitUntil;
using penwick::test::xdotool;

namespace {

QString fixture(const char* name) {
    return QStringLiteral(PENWICK_LEARN_FIXTURES "/") + QString::fromLatin1(name);
}

void saveScreen(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(PENWICK_LEARN_SCREENS));
    widget->grab().save(QStringLiteral(PENWICK_LEARN_SCREENS "/") + name);
}

// Moves the pointer and waits until the X server has it there. (xdotool's own --sync waits for
// a motion, which never comes when the pointer is already in place.)
void click(QWidget* widget, QPoint at = {}) {
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    movePointer(widget->mapToGlobal(local));
    xdotool({"click", "1"});
}

void key(const QString& name) {
    xdotool({"key", name});
}

// The events of the local analytics file, by name, in the order they were written.
QStringList analyticsFileEvents() {
    QFile file(JsonLinesAnalyticsSink::defaultFilePath());
    QStringList names;
    if (!file.open(QIODevice::ReadOnly)) {
        return names;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        const QString name = event.value("event_type").toString();
        if (name.startsWith("Learn")) {
            names << name;
        }
    }
    return names;
}

class LearnX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath("preferences.json"));
        m_store = std::make_unique<LearnProgressStore>(*m_defaults);
        m_analytics = std::make_unique<AnalyticsService>(
            AnalyticsService::localClientFactory(m_scheduler, m_clock, m_analyticsStorage));
        m_analytics->configure();
        QFile::remove(JsonLinesAnalyticsSink::defaultFilePath());
    }
    void TearDown() override {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LearnTestWindow& window(const QString& resourceRoot = QStringLiteral(":/lessons")) {
        LearnDependencies deps;
        deps.progressStore = m_store.get();
        deps.analytics = m_analytics.get();
        deps.scheduler = &m_scheduler;
        deps.resourceRoot = resourceRoot;
        m_window = std::make_unique<LearnTestWindow>(deps);
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return m_window->isActiveWindow(); }, 10000));
        return *m_window;
    }

    LearnOverlayView* openLearn() {
        click(m_window->learnRow());
        EXPECT_TRUE(
            waitUntil([&] { return m_window->overlay() && m_window->overlay()->isVisible(); }));
        return m_window->overlay();
    }

    QTemporaryDir m_folder;
    QtScheduler m_scheduler;
    SystemClock m_clock;
    UserDefaults m_analyticsStorage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LearnProgressStore> m_store;
    std::unique_ptr<AnalyticsService> m_analytics;
    std::unique_ptr<LearnTestWindow> m_window;
};

TEST_F(LearnX11Test, TheGridShowsThreeCardsWithPostersFromTheShippedVideos) {
    window();
    LearnOverlayView* overlay = openLearn();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->cards().size(), 3u);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (PWLessonCard* card : overlay->cards()) {
                if (card->poster().isNull()) {
                    return false;
                }
            }
            return true;
        },
        20000));
    QCoreApplication::processEvents();
    // Each card's poster area differs from the fallback gradient the card draws without one.
    for (PWLessonCard* card : overlay->cards()) {
        SCOPED_TRACE(card->lesson().id.toStdString());
        EXPECT_TRUE(card->isVisible());
        const QImage withPoster = card->grab().toImage();
        PWLessonCard bare(card->lesson(), QImage(), false, {});
        bare.resize(card->size());
        const QImage fallback = bare.grab().toImage();
        int differing = 0, total = 0;
        for (int y = 10; y < PWLessonCard::kPosterHeight; y += 4) {
            for (int x = 10; x < withPoster.width() - 10; x += 4) {
                ++total;
                differing += withPoster.pixel(x, y) != fallback.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_GT(differing, total / 2);
    }
    saveScreen(m_window.get(), "grid.png");

    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return m_window->overlay() == nullptr; }));
    m_analytics->flush();
    ASSERT_TRUE(waitUntil([&] { return analyticsFileEvents().size() >= 2; }));
    EXPECT_EQ(analyticsFileEvents(), QStringList({"Learn Opened", "Learn Closed"}));
}

TEST_F(LearnX11Test, ALessonPlaysToItsEndAndStaysCompletedAfterARestart) {
    // The first lesson points at a 2-second clip.
    QDir root(m_folder.path());
    ASSERT_TRUE(root.mkpath("lessons"));
    ASSERT_TRUE(QFile::copy(fixture("two-seconds.mp4"),
                            root.filePath("lessons/learn-meet-helperwick.mp4")));
    window(root.filePath("lessons"));
    LearnOverlayView* overlay = openLearn();
    ASSERT_NE(overlay, nullptr);
    click(overlay->cards()[0]);
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() != nullptr; }));
    LearnLessonPlayerView* player = overlay->playerView();
    EXPECT_EQ(player->objectName(), "learnPlayer_meet-helperwick");
    auto* toggle = player->findChild<QWidget*>("learnPlayer_button_toggleTranscript");
    ASSERT_NE(toggle, nullptr);
    click(toggle);
    // It slides in to its full 300 points.
    ASSERT_TRUE(waitUntil([&] {
        return player->transcriptPanel()->isVisible() && player->transcriptPanel()->width() == 300;
    }));
    EXPECT_EQ(
        player->findChildren<QLabel*>(QRegularExpression("^learnPlayer_transcriptLine_")).size(),
        11);

    click(player->videoArea()->playButton());
    LessonPlayerViewModel* model = player->model();
    ASSERT_TRUE(waitUntil([&] { return model->didFinish(); }, 15000));
    EXPECT_TRUE(model->didStartPlayback());
    PWLessonVideoPlayerView* video = player->videoArea()->videoView();
    ASSERT_NE(video, nullptr);
    EXPECT_GT(video->framesPainted(), 0);
    // Sound when the system has an output (the null sink), muted and saying so without one.
    const bool haveOutput = !QMediaDevices::audioOutputs().isEmpty();
    if (qEnvironmentVariableIsSet("PENWICK_EXPECT_SOUND")) {
        EXPECT_TRUE(haveOutput);
    }
    EXPECT_EQ(video->showsMutedNote(), !haveOutput);
    auto* replay = player->findChild<QWidget*>("learnPlayer_button_replay");
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(waitUntil([&] { return replay->isVisible(); }));
    saveScreen(m_window.get(), "player.png");

    click(overlay->findChild<QWidget*>("learn_button_back"));
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() == nullptr; }));
    EXPECT_TRUE(overlay->cards()[0]->isCompleted());
    EXPECT_TRUE(overlay->cards()[0]->accessibleText().endsWith(". Completed"));
    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return m_window->overlay() == nullptr; }));

    m_analytics->flush();
    const QStringList expected{"Learn Opened",
                               "Learn Lesson Opened",
                               "Learn Transcript Toggled",
                               "Learn Lesson Playback Started",
                               "Learn Lesson Completed",
                               "Learn Lesson Closed",
                               "Learn Closed"};
    ASSERT_TRUE(waitUntil([&] { return analyticsFileEvents().size() >= expected.size(); }));
    EXPECT_EQ(analyticsFileEvents(), expected);

    // A restart: a new store over the same preferences file.
    m_defaults->flush();
    UserDefaults reloaded(m_folder.filePath("preferences.json"));
    LearnProgressStore again(reloaded);
    EXPECT_TRUE(again.isCompleted("meet-helperwick"));
}

TEST_F(LearnX11Test, AClickOnTheTimelineJumpsThereAndTheLessonPlaysOut) {
    // The shipped 50-second lesson: a click near the timeline's end leaves a second or two.
    window();
    LearnOverlayView* overlay = openLearn();
    ASSERT_NE(overlay, nullptr);
    click(overlay->cards()[0]);
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() != nullptr; }));
    LearnLessonPlayerView* player = overlay->playerView();
    click(player->videoArea()->playButton());
    ASSERT_TRUE(waitUntil([&] { return player->videoArea()->videoView() != nullptr; }));
    auto* timeline = player->findChild<QSlider*>("learnPlayer_position");
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(waitUntil([&] { return timeline->isVisible() && timeline->maximum() > 0; }));
    click(timeline, QPoint(timeline->width() * 24 / 25, timeline->height() / 2));
    // xdotool returns once the server has the click; the program may not have read it yet.
    EXPECT_TRUE(waitUntil([&] { return timeline->value() > timeline->maximum() * 9 / 10; }))
        << "the timeline is at " << timeline->value() << " of " << timeline->maximum();
    EXPECT_TRUE(waitUntil([&] { return player->model()->didFinish(); }, 8000));
}

TEST_F(LearnX11Test, PlaceholderUnplayableFaceEscapeOrderAndFocusScope) {
    // "translate" has no video; "voice-dictation" has one that cannot be played.
    QDir root(m_folder.path());
    ASSERT_TRUE(root.mkpath("lessons"));
    ASSERT_TRUE(
        QFile::copy(fixture("damaged.mp4"), root.filePath("lessons/learn-voice-dictation.mp4")));
    window(root.filePath("lessons"));
    m_window->learnRow()->setFocus();
    LearnOverlayView* overlay = openLearn();
    ASSERT_NE(overlay, nullptr);
    // Tab stays inside the overlay.
    for (int i = 0; i < 6; ++i) {
        key("Tab");
        QCoreApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(focused == overlay || overlay->isAncestorOf(focused))
            << focused->objectName().toStdString();
    }
    click(overlay->cards()[2]);
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() != nullptr; }));
    LessonVideoArea* area = overlay->playerView()->videoArea();
    EXPECT_EQ(area->accessibleName(), "Video coming soon. This lesson is being recorded.");
    EXPECT_FALSE(area->playButton()->isVisible());
    click(area);
    EXPECT_EQ(overlay->playerView()->model()->playback(), nullptr);
    saveScreen(m_window.get(), "placeholder.png");

    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() == nullptr; }));
    EXPECT_NE(m_window->overlay(), nullptr);

    // A video that cannot be played shows its own face and is never reported as started.
    click(overlay->cards()[1]);
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() != nullptr; }));
    LessonVideoArea* broken = overlay->playerView()->videoArea();
    ASSERT_TRUE(broken->playButton()->isVisible());
    click(broken->playButton());
    LessonPlayerViewModel* model = overlay->playerView()->model();
    ASSERT_TRUE(
        waitUntil([&] { return model->videoFace() == LessonVideoFace::unplayable; }, 10000));
    EXPECT_EQ(broken->accessibleName(), "This video can't be played.");
    EXPECT_FALSE(model->didStartPlayback());
    saveScreen(m_window.get(), "unplayable.png");

    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() == nullptr; }));
    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return m_window->overlay() == nullptr; }));
    // The focus goes back where it was.
    EXPECT_EQ(QApplication::focusWidget(), m_window->learnRow());
    m_analytics->flush();
    ASSERT_TRUE(waitUntil([&] { return analyticsFileEvents().contains("Learn Closed"); }));
    EXPECT_FALSE(analyticsFileEvents().contains("Learn Lesson Playback Started"));
}

} // namespace

namespace {

TEST_F(LearnX11Test, CardsLiftUnderThePointerAndOpenFromTheKeyboard) {
    QDir root(m_folder.path());
    ASSERT_TRUE(root.mkpath("none"));
    window(root.filePath("none"));
    LearnOverlayView* overlay = openLearn();
    ASSERT_NE(overlay, nullptr);
    PWLessonCard* card = overlay->cards()[1];
    const QPoint centre = card->mapToGlobal(card->rect().center());
    movePointer(centre);
    ASSERT_TRUE(waitUntil([&] { return card->isHovered() && card->hoverProgress() == 1.0; }));
    EXPECT_EQ(card->cursor().shape(), Qt::PointingHandCursor);
    const QPoint outside = overlay->mapToGlobal(QPoint(10, 10));
    movePointer(outside);
    ASSERT_TRUE(waitUntil([&] { return !card->isHovered() && card->hoverProgress() == 0.0; }));
    EXPECT_EQ(card->cursor().shape(), Qt::ArrowCursor);
    EXPECT_NE(m_window->overlay(), nullptr); // moving over the backdrop closes nothing

    card->setFocus(Qt::TabFocusReason);
    key("Return");
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() != nullptr; }));
    EXPECT_EQ(overlay->playerView()->objectName(), "learnPlayer_voice-dictation");
    // The backdrop closes Learn from the player too.
    click(overlay, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return m_window->overlay() == nullptr; }));
    m_analytics->flush();
    ASSERT_TRUE(waitUntil([&] { return analyticsFileEvents().contains("Learn Closed"); }));
}

// By keys alone: Learn opens with the keyboard on its first lesson, Return plays it, Escape from
// the lesson gives the keyboard back to that card and Escape again to the row Learn came from.
TEST_F(LearnX11Test, TheKeyboardStartsOnTheFirstLessonAndComesBackToTheCardItOpened) {
    QDir root(m_folder.path());
    ASSERT_TRUE(root.mkpath("none"));
    window(root.filePath("none"));
    m_window->learnRow()->setFocus(Qt::TabFocusReason);
    LearnOverlayView* overlay = openLearn();
    ASSERT_NE(overlay, nullptr);
    PWLessonCard* first = overlay->cards()[0];
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "no focus");
    key("Return");
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() != nullptr; }));
    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return overlay->playerView() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return first->hasFocus(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "no focus");
    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return m_window->overlay() == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), m_window->learnRow());
}

} // namespace
