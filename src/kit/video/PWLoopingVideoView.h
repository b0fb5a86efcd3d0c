#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace penwick {

class MediaPlayback;

// A muted clip shown as an illustration: it plays from its first frame as soon as the view is
// made and starts again from the beginning each time it ends, for as long as the view exists.
// The picture fills the view with its aspect ratio kept; the rest is white, as is the whole view
// before the first frame and for a clip that cannot be played (which is not reported). No
// controls, no sound. The clip is fixed at construction: a caller that shows another clip in
// the same place makes a new view.
//
// The media module's player (opened here at the first clip) hands this widget its frames to
// paint; no audio output is attached.
// Restarting is a seek to the start and a play on each end of the media.
class PWLoopingVideoView final : public QWidget {
    Q_OBJECT
public:
    explicit PWLoopingVideoView(const QUrl& url, QWidget* parent = nullptr);
    ~PWLoopingVideoView() override;

    const QUrl& url() const { return m_url; }
    // Frames shown so far and how many times the clip has started again.
    qint64 framesShown() const { return m_frames; }
    int restarts() const { return m_restarts; }
    const QImage& currentFrame() const { return m_frame; }
    // Where the picture is drawn in the view: the frame's aspect ratio, fitted and centred.
    static QRectF fittedRect(const QSizeF& frame, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
    QImage m_frame;
    qint64 m_frames = 0;
    int m_restarts = 0;
    // Last: it goes first.
    std::unique_ptr<MediaPlayback> m_player;
};

} // namespace penwick
