#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace penwick {

class LearnPill;
class LessonPlayerViewModel;
class LessonVideoArea;
class PWLessonVideoPlayerView;

// The lesson player screen: the lesson's title over a row of pills (previous, next, replay,
// transcript), the video frame below them and, on request, the transcript panel on the right.
// It draws its model and forwards the pills to it; it owns neither the model nor the playback.
class LearnLessonPlayerView final : public QWidget {
    Q_OBJECT
public:
    explicit LearnLessonPlayerView(LessonPlayerViewModel* model, QWidget* parent = nullptr);
    ~LearnLessonPlayerView() override;

    LessonPlayerViewModel* model() const { return m_model; }
    LessonVideoArea* videoArea() const { return m_area; }
    QWidget* transcriptPanel() const { return m_transcript; }
    bool controlsRowVisible() const;
    // Lets go of the model at once (it is about to be dropped); the view shows nothing more.
    void release();

private:
    void refresh();

    QPointer<LessonPlayerViewModel> m_model;
    QWidget* m_row = nullptr;
    QWidget* m_rowContent = nullptr;
    LearnPill* m_previous = nullptr;
    LearnPill* m_next = nullptr;
    LearnPill* m_replay = nullptr;
    LearnPill* m_toggle = nullptr;
    QWidget* m_frameHost = nullptr;
    LessonVideoArea* m_area = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_transcript = nullptr;
    QVariantAnimation* m_slide = nullptr;
    bool m_panelShown = false;
};

// The content of the video frame: the video, the poster with its play button, the "Video
// coming soon" placeholder, or the face of a video that cannot be played.
class LessonVideoArea final : public QWidget {
    Q_OBJECT
public:
    explicit LessonVideoArea(LessonPlayerViewModel* model, QWidget* parent = nullptr);
    ~LessonVideoArea() override;

    PWLessonVideoPlayerView* videoView() const { return m_video; }
    QWidget* playButton() const { return m_play; }
    void release();
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintMessage(QPainter& painter, const QString& title, const QString& sentence);

    QPointer<LessonPlayerViewModel> m_model;
    PWLessonVideoPlayerView* m_video = nullptr;
    QWidget* m_play = nullptr;
};

} // namespace penwick
