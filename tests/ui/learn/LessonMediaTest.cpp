// The Qt Multimedia side of Learn on the FFmpeg backend, offscreen: the shipped lesson videos
// (length, a picture at the poster mark, size), poster frames and playback of a short clip, and a
// damaged file. Media decode in real time, so these wait on the event loop with a deadline.
#include "foundation/QtScheduler.h"
#include "foundation/VirtualScheduler.h"
#include "platform/audio/MediaModule.h"
#include "platform/audio/Multimedia.h"
#include "support/LogCapture.h"
#include "support/X11TestUtil.h"
#include "ui/learn/LearnOverlayViewModel.h"
#include "ui/learn/LessonMediaPlayback.h"
#include "ui/learn/LessonPosterSource.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace penwick;
using penwick::test::LogCapture;
using penwick::test::waitUntil;

namespace {

QString fixture(const char* name) {
    return QStringLiteral(PENWICK_LEARN_FIXTURES "/") + QString::fromLatin1(name);
}

LearnLesson lessonWithId(const QString& id) {
    LearnLesson lesson = LearnLesson::catalogue()[0];
    lesson.id = id;
    return lesson;
}

// How many distinct grey levels a picture has, roughly: a flat frame has one.
bool isNonUniform(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int lo = 255, hi = 0;
    for (int y = 0; y < grey.height(); y += 3) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); x += 3) {
            lo = std::min<int>(lo, row[x]);
            hi = std::max<int>(hi, row[x]);
        }
    }
    return hi - lo > 40;
}

std::optional<QImage> posterOf(LessonPosterSource& source, const LearnLesson& lesson,
                               const QUrl& url, double seconds, int* calls = nullptr) {
    bool done = false;
    std::optional<QImage> result;
    source.posterFrame(lesson, url, seconds, [&](std::optional<QImage> image) {
        done = true;
        result = std::move(image);
        if (calls) {
            ++*calls;
        }
    });
    EXPECT_TRUE(waitUntil([&] { return done; }, 15000));
    return result;
}

TEST(LessonVideosTest, EachShippedVideoHasItsLengthAPosterAndStaysSmall) {
    QtScheduler scheduler;
    LessonMediaPosterSource posters(scheduler);
    for (const LearnLesson& lesson : LearnLesson::catalogue()) {
        SCOPED_TRACE(lesson.id.toStdString());
        ASSERT_TRUE(lesson.hasVideo());
        const QUrl url = lesson.videoUrl();
        EXPECT_EQ(url.scheme(), "qrc");
        QFile file(QStringLiteral(":/lessons/") + lesson.videoResourceName + ".mp4");
        EXPECT_LE(file.size(), 1'000'000);

        QMediaPlayer player;
        player.setSource(url);
        ASSERT_TRUE(waitUntil([&] { return player.duration() > 0; }, 10000));
        EXPECT_NEAR(double(player.duration()) / 1000.0, double(lesson.durationSeconds), 0.5);

        const auto poster = posterOf(posters, lesson, url, LearnOverlayViewModel::kPosterSeconds);
        ASSERT_TRUE(poster.has_value());
        EXPECT_EQ(poster->size(), QSize(960, 540));
        EXPECT_TRUE(isNonUniform(*poster));
    }
}

TEST(LessonPosterSourceTest, ADamagedFileGivesNoPosterAndOneDebugLine) {
    LogCapture log;
    QtScheduler scheduler;
    LessonMediaPosterSource posters(scheduler);
    int calls = 0;
    const auto poster = posterOf(posters, lessonWithId("broken"),
                                 QUrl::fromLocalFile(fixture("damaged.mp4")), 3.0, &calls);
    EXPECT_FALSE(poster.has_value());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.count("Learn thumbnail generation failed {lesson=broken}"), 1);
}

TEST(LessonPosterSourceTest, AMarkPastTheEndGivesNoPoster) {
    LogCapture log;
    QtScheduler scheduler;
    LessonMediaPosterSource posters(scheduler);
    // The clip is 2 s long: no frame starts in [3.0, 3.5] s.
    const auto poster = posterOf(posters, lessonWithId("short"),
                                 QUrl::fromLocalFile(fixture("two-seconds.mp4")), 3.0);
    EXPECT_FALSE(poster.has_value());
    EXPECT_EQ(log.count("Learn thumbnail generation failed {lesson=short}"), 1);
    // A mark inside the clip gives its frame.
    const auto inside = posterOf(posters, lessonWithId("short"),
                                 QUrl::fromLocalFile(fixture("two-seconds.mp4")), 1.0);
    ASSERT_TRUE(inside.has_value());
    EXPECT_TRUE(isNonUniform(*inside));
}

TEST(LessonMediaPlaybackTest, AShortClipStartsOnceAndReachesItsEnd) {
    LessonMediaPlayback playback(QUrl::fromLocalFile(fixture("two-seconds.mp4")));
    int started = 0, ended = 0, failed = 0;
    QObject::connect(&playback, &LessonPlayback::startedPlaying, [&] { ++started; });
    QObject::connect(&playback, &LessonPlayback::playedToEnd, [&] { ++ended; });
    QObject::connect(&playback, &LessonPlayback::failed, [&] { ++failed; });
    // Without a sound server there is no output to attach: the clip plays muted.
    EXPECT_EQ(playback.isMuted(), QMediaDevices::audioOutputs().isEmpty());
    EXPECT_EQ(started, 0);
    playback.play();
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }, 10000));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_GE(playback.currentTimeSeconds(), 1.5);
    // A replay reaches the end again and is not a second start.
    playback.seekToStart();
    playback.play();
    ASSERT_TRUE(waitUntil([&] { return ended == 2; }, 10000));
    EXPECT_EQ(started, 1);
}

TEST(LessonMediaPlaybackTest, ADamagedFileFailsOnceAndNeverStarts) {
    LessonMediaPlayback playback(QUrl::fromLocalFile(fixture("damaged.mp4")));
    int started = 0, failed = 0;
    QObject::connect(&playback, &LessonPlayback::startedPlaying, [&] { ++started; });
    QObject::connect(&playback, &LessonPlayback::failed, [&] { ++failed; });
    playback.play();
    ASSERT_TRUE(waitUntil([&] { return failed > 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(started, 0);
}

// The program's own loader opens the media module beside the program (not the copy linked into
// this test), and a video plays through it; without the module a video fails at play(), saying
// why, and nothing else happens.
TEST(LessonMediaPlaybackTest, VideosPlayThroughTheProgramsMediaModuleAndFailWithoutIt) {
    const QUrl clip = QUrl::fromLocalFile(fixture("two-seconds.mp4"));
    ProgramModule<MediaModule> beside(Multimedia::ModuleName,
                                      {QStringLiteral(PENWICK_PROGRAM_DIR)});
    {
        LessonMediaPlayback playback(clip, &beside);
        int ended = 0, frames = 0;
        QObject::connect(&playback, &LessonPlayback::playedToEnd, [&] { ++ended; });
        QObject::connect(&playback, &LessonPlayback::frameDecoded,
                         [&](const QImage& frame) { frames += frame.isNull() ? 0 : 1; });
        playback.play();
        // Two seconds of video. Once, beside the whole suite, it had not ended after ten: the
        // wait is longer, and a failure says where the playback was.
        ASSERT_TRUE(waitUntil([&] { return ended == 1; }, 30000))
            << "playing: " << playback.isPlaying() << ", at " << playback.currentTimeSeconds()
            << " s, " << frames << " frames";
        EXPECT_GT(frames, 10);
        EXPECT_FALSE(beside.isLinked());
    }

    const QTemporaryDir empty;
    ProgramModule<MediaModule> missing(Multimedia::ModuleName, {empty.path()});
    LessonMediaPlayback playback(clip, &missing);
    QStringList failures;
    int started = 0;
    QObject::connect(&playback, &LessonPlayback::failed,
                     [&](const QString& why) { failures.append(why); });
    QObject::connect(&playback, &LessonPlayback::startedPlaying, [&] { ++started; });
    EXPECT_TRUE(playback.isMuted());
    EXPECT_FALSE(playback.isPlaying());
    playback.play();
    playback.seekToStart();
    playback.play();
    EXPECT_EQ(failures, QStringList{"Videos cannot be played (penwick-multimedia.so is missing). "
                                    "Reinstall Penwick."});
    EXPECT_EQ(started, 0);
}

} // namespace

namespace {

// A media module whose one playback plays only as far as the test moves it, and never reports
// the end on its own: as Qt's FFmpeg player does when it stalls in a file's last seconds.
class ScriptedPlayback final : public MediaPlayback {
public:
    explicit ScriptedPlayback(Events events) : events(std::move(events)) {}
    void setSource(const QUrl&) override {}
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    void stop() override { setPlaying(false); }
    void setPosition(qint64 milliseconds) override { at = milliseconds; }
    qint64 position() const override { return at; }
    qint64 duration() const override { return length; }
    bool isPlaying() const override { return playing; }
    QString errorString() const override { return {}; }
    bool hasSound() const override { return false; }

    void setPlaying(bool value) {
        playing = value;
        if (events.playingChanged)
            events.playingChanged();
    }

    Events events;
    qint64 at = 0;
    qint64 length = 50000;
    bool playing = false;
};

class ScriptedMedia final : public MediaModule {
public:
    std::unique_ptr<AudioInput> makeMicrophone() override { return nullptr; }
    std::unique_ptr<SoundEffect> makeSoundEffect(SoundEffect::Events) override { return nullptr; }
    std::unique_ptr<MediaPlayback> makePlayback(bool, MediaPlayback::Events events) override {
        auto playback = std::make_unique<ScriptedPlayback>(std::move(events));
        made = playback.get();
        return playback;
    }
    ScriptedPlayback* made = nullptr;
};

} // namespace

// Playback that stops moving in a file's last seconds ends there, once; stopping anywhere else,
// a pause, or a clock still moving, is no end.
TEST(LessonMediaPlaybackTest, PlaybackStuckInTheLastSecondsEndsThere) {
    const struct {
        const char* what;
        qint64 stuckAt;
        bool pausedByUser;
        bool moving;
        bool ends;
    } cases[] = {
        {"stuck two seconds before the end", 48000, false, false, true},
        {"stuck at the end", 50000, false, false, true},
        {"stuck in the middle", 20000, false, false, false},
        {"paused near the end", 48000, true, false, false},
        {"still moving near the end", 47000, false, true, false},
    };
    for (const auto& c : cases) {
        VirtualScheduler clock;
        ScriptedMedia media;
        ProgramModule<MediaModule> module(Multimedia::ModuleName, {});
        module.provide(&media);
        LessonMediaPlayback playback(QUrl(QStringLiteral("file:///lesson.mp4")), &module, nullptr,
                                     &clock);
        ASSERT_TRUE(media.made);
        int ended = 0;
        QObject::connect(&playback, &LessonPlayback::playedToEnd, [&] { ++ended; });
        playback.play();
        playback.setPosition(c.stuckAt);
        if (c.pausedByUser)
            playback.pause();
        for (int step = 0; step < 20; ++step) {
            if (c.moving)
                media.made->at = std::min<qint64>(media.made->at + 100, media.made->length - 1);
            clock.advance(std::chrono::milliseconds(250));
        }
        EXPECT_EQ(ended, c.ends ? 1 : 0) << c.what;
        // Ended there, it stands paused, as at a real end; a replay plays and watches again.
        EXPECT_EQ(playback.isPlaying(), !c.ends && !c.pausedByUser) << c.what;
        if (c.ends) {
            playback.seekToStart();
            playback.play();
            clock.advanceSeconds(10);
            EXPECT_EQ(ended, 1) << c.what << ": stuck at the start is no end";
            playback.setPosition(c.stuckAt);
            clock.advanceSeconds(3);
            EXPECT_EQ(ended, 2) << c.what << ": after a replay";
        }
    }
}
