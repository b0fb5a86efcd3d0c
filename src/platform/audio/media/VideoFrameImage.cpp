#include "platform/audio/media/VideoFrameImage.h"

#include <QVideoFrame>

#include <algorithm>

namespace penwick {

namespace {

// Fixed-point (x 1024) coefficients of a colour space.
struct YuvCoefficients {
    int redV, greenU, greenV, blueU;
};

QImage yuv420(QVideoFrame& frame, bool semiPlanar) {
    const QVideoFrameFormat format = frame.surfaceFormat();
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const YuvCoefficients k =
        bt709 ? YuvCoefficients{1613, 192, 479, 1901} : YuvCoefficients{1436, 352, 731, 1815};
    const int lumaScale = full ? 1024 : 1192;
    const int lumaOffset = full ? 0 : 16;
    const int chromaScale = full ? 1024 : 1167; // chroma of video range spans 224
    const int w = frame.width();
    const int h = frame.height();
    QImage image(w, h, QImage::Format_RGB32);
    const uchar* yPlane = frame.bits(0);
    const uchar* uPlane = frame.bits(1);
    const uchar* vPlane = semiPlanar ? frame.bits(1) + 1 : frame.bits(2);
    const int yStride = frame.bytesPerLine(0);
    const int uStride = frame.bytesPerLine(1);
    const int vStride = semiPlanar ? uStride : frame.bytesPerLine(2);
    const int step = semiPlanar ? 2 : 1;
    const auto channel = [](int v) { return std::clamp(v >> 10, 0, 255); };
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* yRow = yPlane + y * yStride;
        const uchar* uRow = uPlane + (y / 2) * uStride;
        const uchar* vRow = vPlane + (y / 2) * vStride;
        for (int x = 0; x < w; ++x) {
            const int luma = (yRow[x] - lumaOffset) * lumaScale;
            const int u = uRow[(x / 2) * step] - 128;
            const int v = vRow[(x / 2) * step] - 128;
            out[x] = qRgb(channel(luma + k.redV * v * chromaScale / 1024),
                          channel(luma - (k.greenU * u + k.greenV * v) * chromaScale / 1024),
                          channel(luma + k.blueU * u * chromaScale / 1024));
        }
    }
    return image;
}

} // namespace

QImage videoFrameImage(const QVideoFrame& source) {
    if (!source.isValid()) {
        return {};
    }
    QVideoFrame frame = source;
    const auto pixels = frame.pixelFormat();
    const bool planar = pixels == QVideoFrameFormat::Format_YUV420P;
    const bool semiPlanar = pixels == QVideoFrameFormat::Format_NV12;
    const QImage::Format direct = QVideoFrameFormat::imageFormatFromPixelFormat(pixels);
    if (!planar && !semiPlanar && direct == QImage::Format_Invalid) {
        return frame.toImage();
    }
    if (!frame.map(QVideoFrame::ReadOnly)) {
        return {};
    }
    QImage image = (planar || semiPlanar) ? yuv420(frame, semiPlanar)
                                          : QImage(frame.bits(0), frame.width(), frame.height(),
                                                   frame.bytesPerLine(0), direct)
                                                .copy();
    frame.unmap();
    return image;
}

} // namespace penwick
