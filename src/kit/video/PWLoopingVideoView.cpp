#include "kit/video/PWLoopingVideoView.h"

#include "platform/audio/Multimedia.h"

#include <QPainter>

namespace penwick {

PWLoopingVideoView::PWLoopingVideoView(const QUrl& url, QWidget* parent)
    : QWidget(parent), m_url(url) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Without the media module the view stays white, as for any clip that cannot be played.
    MediaModule* media = Multimedia::module().get();
    if (!media)
        return;
    MediaPlayback::Events events;
    events.frame = [this](const QImage& frame, qint64) {
        m_frame = frame;
        ++m_frames;
        update();
    };
    // The player neither advances nor stops on its own at the end: each end seeks back to the
    // start and plays again. (Looping inside the player stops after the first pass on some
    // backends.)
    events.statusChanged = [this](MediaPlayback::Status status) {
        if (status != MediaPlayback::Status::endOfMedia)
            return;
        ++m_restarts;
        m_player->setPosition(0);
        m_player->play();
    };
    m_player = media->makePlayback(false, std::move(events));
    m_player->setSource(url);
    m_player->play();
}

// The player goes first (a member), so no frame arrives at a half-destroyed view.
PWLoopingVideoView::~PWLoopingVideoView() = default;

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
