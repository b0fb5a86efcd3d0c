#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QSlider;

namespace penwick {

class LessonPlayback;
class LearnPill;

// The lesson video: the playback's frames drawn to fill the view with their aspect ratio kept
// (cropped, never letterboxed) and inline controls along the bottom (play/pause, position,
// time), with a "muted" note when the system has no sound output. Shows one playback; a
// different one replaces it, the same one changes nothing. It neither pauses nor releases the
// playback: its owner does.
class PWLessonVideoPlayerView final : public QWidget {
    Q_OBJECT
public:
    explicit PWLessonVideoPlayerView(LessonPlayback* playback, QWidget* parent = nullptr);
    ~PWLessonVideoPlayerView() override;

    void setPlayback(LessonPlayback* playback);
    LessonPlayback* playback() const { return m_playback; }
    const QImage& currentFrame() const { return m_frame; }
    qint64 framesPainted() const { return m_framesPainted; }
    bool showsMutedNote() const;

Q_SIGNALS:
    // A frame was drawn on screen (after the paint that showed it).
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void attach();
    void detach();
    void refreshControls();
    void layoutControls();

    QPointer<LessonPlayback> m_playback;
    QImage m_frame;
    bool m_frameWaiting = false;
    qint64 m_framesPainted = 0;
    QWidget* m_bar = nullptr;
    LearnPill* m_playPause = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_muted = nullptr;
    bool m_dragging = false;
};

} // namespace penwick
