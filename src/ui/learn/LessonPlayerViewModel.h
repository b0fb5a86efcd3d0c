#pragma once

#include "settings/CatalogueValues.h"
#include "ui/learn/LessonPlayback.h"

#include <QImage>
#include <QObject>
#include <QProperty>

#include <functional>
#include <memory>
#include <utility>

namespace penwick {

class AnalyticsService;

// What the lesson player's video area shows.
enum class LessonVideoFace {
    poster,      // no playback yet, the lesson has a video: poster (or gradient) and play button
    video,       // a playback exists and has not failed
    placeholder, // the lesson has no video: "Video coming soon"
    unplayable,  // the video exists but the media framework cannot play it
};

// The lesson player: one lesson, its optional neighbours, the playback once the user starts it,
// and what it reports. One model per opened lesson; the overlay makes a fresh one for each lesson
// and calls handleDisappear() before dropping it, which stops and releases the playback.
//
// "Learn Lesson Playback Started" and its log line go out only once the media framework really
// plays the file; a file that cannot be played shows the unplayable face and logs one error line.
class LessonPlayerViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool didFinish READ didFinish NOTIFY didFinishChanged BINDABLE bindableDidFinish)
    Q_PROPERTY(bool didStartPlayback READ didStartPlayback NOTIFY didStartPlaybackChanged BINDABLE
                   bindableDidStartPlayback)
    Q_PROPERTY(bool showTranscript READ showTranscript NOTIFY showTranscriptChanged BINDABLE
                   bindableShowTranscript)
public:
    struct Inputs {
        LearnLesson lesson;
        QImage poster;
        std::function<void()> onCompleted;
        std::function<void()> onPrevious; // empty: no lesson before this one
        std::function<void()> onNext;     // empty: no lesson after this one
    };

    LessonPlayerViewModel(Inputs inputs, AnalyticsService* analytics, LessonPlaybackFactory factory,
                          QString resourceRoot, QObject* parent = nullptr);
    ~LessonPlayerViewModel() override;

    const LearnLesson& lesson() const { return m_inputs.lesson; }
    const QImage& poster() const { return m_inputs.poster; }
    void setPoster(const QImage& poster);
    bool hasPrevious() const { return bool(m_inputs.onPrevious); }
    bool hasNext() const { return bool(m_inputs.onNext); }
    LessonPlayback* playback() const { return m_playback.get(); }

    bool didFinish() const { return m_didFinish; }
    QBindable<bool> bindableDidFinish() { return &m_didFinish; }
    bool didStartPlayback() const { return m_didStartPlayback; }
    QBindable<bool> bindableDidStartPlayback() { return &m_didStartPlayback; }
    bool showTranscript() const { return m_showTranscript; }
    QBindable<bool> bindableShowTranscript() { return &m_showTranscript; }

    LessonVideoFace videoFace() const;
    // The row of pills shows when there is a transcript, a neighbour, or a finished play-through.
    bool controlsRowShown() const;
    bool transcriptPanelShown() const;
    // Whether the playback has no sound because the system has no audio output.
    bool isMuted() const;

    // Seconds and percent watched as "Learn Lesson Closed" reports them: a current time that is
    // not finite and positive counts as 0 seconds; the percent is whole, at most 100, and 0 for
    // a lesson without a length.
    static std::pair<int, int> closeMetrics(double currentSeconds, qint64 durationSeconds);

public Q_SLOTS:
    void startPlayback();
    void replay();
    void toggleTranscript();
    void previous();
    void next();
    // Stops and releases the playback and reports how much was watched; once only.
    void handleDisappear();

Q_SIGNALS:
    void didFinishChanged();
    void didStartPlaybackChanged();
    void showTranscriptChanged();
    void posterChanged();
    // The video area changed face (playback made, failed or released).
    void videoAreaChanged();
    // The playback is about to be destroyed: views drop their hold on its video sink.
    void playbackWillGo();

private:
    void handleStartedPlaying();
    void handlePlayedToEnd();
    void handleFailed(const QString& description);

    Inputs m_inputs;
    AnalyticsService* m_analytics;
    LessonPlaybackFactory m_factory;
    QString m_resourceRoot;
    std::unique_ptr<LessonPlayback> m_playback;
    bool m_failed = false;
    bool m_disappeared = false;
    Q_OBJECT_BINDABLE_PROPERTY(LessonPlayerViewModel, bool, m_didFinish,
                               &LessonPlayerViewModel::didFinishChanged)
    Q_OBJECT_BINDABLE_PROPERTY(LessonPlayerViewModel, bool, m_didStartPlayback,
                               &LessonPlayerViewModel::didStartPlaybackChanged)
    Q_OBJECT_BINDABLE_PROPERTY(LessonPlayerViewModel, bool, m_showTranscript,
                               &LessonPlayerViewModel::showTranscriptChanged)
};

} // namespace penwick
