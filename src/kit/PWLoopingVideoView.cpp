#include "kit/PWLoopingVideoView.h"

#include "kit/VideoFrameImage.h"

#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace penwick {

PWLoopingVideoView::PWLoopingVideoView(const QUrl& url, QWidget* parent)
    : QWidget(parent), m_url(url), m_player(new QMediaPlayer(this)), m_sink(new QVideoSink(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid())
            return;
        const QImage image = videoFrameImage(frame);
        if (image.isNull())
            return;
        m_frame = image;
        ++m_frames;
        update();
    });
    // The player neither advances nor stops on its own at the end: each end seeks back to the
    // start and plays again. (Looping inside the player stops after the first pass on some
    // backends.)
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status != QMediaPlayer::EndOfMedia)
                    return;
                ++m_restarts;
                m_player->setPosition(0);
                m_player->play();
            });
    m_player->setVideoSink(m_sink);
    m_player->setSource(url);
    m_player->play();
}

PWLoopingVideoView::~PWLoopingVideoView() {
    // Stop before the sink goes, so no frame arrives at a half-destroyed view.
    m_player->disconnect(this);
    m_sink->disconnect(this);
    m_player->stop();
}

QRectF PWLoopingVideoView::fittedRect(const QSizeF& frame, const QRectF& bounds) {
    if (frame.isEmpty() || bounds.isEmpty())
        return {};
    const QSizeF fitted = frame.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center().x() - fitted.width() / 2,
                  bounds.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
}

void PWLoopingVideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_frame.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(QSizeF(m_frame.size()), QRectF(rect())), m_frame);
}

} // namespace penwick
