#include "kit/PWLoopingVideoView.h"

#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace penwick {

namespace {

int clampByte(int value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Planar or semi-planar 4:2:0 YUV to RGB on the CPU, for the formats software decoding gives.
// (QVideoFrame::toImage() would convert on an OpenGL context made for the purpose, which costs a
// GL driver for a thumbnail-sized clip.)
QImage yuv420ToImage(QVideoFrame& frame) {
    const QVideoFrameFormat format = frame.surfaceFormat();
    const bool semiPlanar = frame.pixelFormat() == QVideoFrameFormat::Format_NV12;
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    const bool fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    // Fixed-point (x 1024) coefficients of the colour space.
    const int kr = bt709 ? 1613 : 1436; // V to red
    const int kgu = bt709 ? 192 : 352;  // U to green
    const int kgv = bt709 ? 479 : 731;  // V to green
    const int kb = bt709 ? 1901 : 1815; // U to blue
    const int width = frame.width();
    const int height = frame.height();
    QImage image(width, height, QImage::Format_RGB32);
    const uchar* yPlane = frame.bits(0);
    const uchar* uPlane = frame.bits(1);
    const uchar* vPlane = semiPlanar ? frame.bits(1) + 1 : frame.bits(2);
    const int yStride = frame.bytesPerLine(0);
    const int uStride = frame.bytesPerLine(1);
    const int vStride = semiPlanar ? frame.bytesPerLine(1) : frame.bytesPerLine(2);
    const int step = semiPlanar ? 2 : 1;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* yRow = yPlane + y * yStride;
        const uchar* uRow = uPlane + (y / 2) * uStride;
        const uchar* vRow = vPlane + (y / 2) * vStride;
        for (int x = 0; x < width; ++x) {
            int luma = yRow[x];
            luma = fullRange ? luma * 1024 : (luma - 16) * 1192;
            const int u = uRow[(x / 2) * step] - 128;
            const int v = vRow[(x / 2) * step] - 128;
            const int scale = fullRange ? 1024 : 1167; // chroma of video range spans 224
            out[x] = qRgb(clampByte((luma + kr * v * scale / 1024) >> 10),
                          clampByte((luma - (kgu * u + kgv * v) * scale / 1024) >> 10),
                          clampByte((luma + kb * u * scale / 1024) >> 10));
        }
    }
    return image;
}

// A frame as a picture, converted on the CPU where the format allows.
QImage imageOf(QVideoFrame frame) {
    const QVideoFrameFormat::PixelFormat pixels = frame.pixelFormat();
    const QImage::Format direct = QVideoFrameFormat::imageFormatFromPixelFormat(pixels);
    const bool yuv =
        pixels == QVideoFrameFormat::Format_YUV420P || pixels == QVideoFrameFormat::Format_NV12;
    if (direct == QImage::Format_Invalid && !yuv)
        return frame.toImage();
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    QImage image;
    if (yuv) {
        image = yuv420ToImage(frame);
    } else {
        image = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), direct)
                    .copy();
    }
    frame.unmap();
    return image;
}

} // namespace

PWLoopingVideoView::PWLoopingVideoView(const QUrl& url, QWidget* parent)
    : QWidget(parent), m_url(url), m_player(new QMediaPlayer(this)), m_sink(new QVideoSink(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid())
            return;
        const QImage image = imageOf(frame);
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
