// Software-decoded 4:2:0 frames as pictures: both plane layouts, both ranges, both colour spaces.
#include "platform/audio/media/VideoFrameImage.h"

#include <QVideoFrame>
#include <gtest/gtest.h>

#include <cstring>

using namespace penwick;

namespace {

struct Yuv {
    uchar y, u, v;
};

// A 4x2 frame: its left 2x2 block one colour, its right block another (one chroma sample each).
QVideoFrame frameOf(QVideoFrameFormat::PixelFormat pixels, Yuv left, Yuv right,
                    QVideoFrameFormat::ColorSpace space = QVideoFrameFormat::ColorSpace_BT601,
                    QVideoFrameFormat::ColorRange range = QVideoFrameFormat::ColorRange_Video) {
    QVideoFrameFormat format(QSize(4, 2), pixels);
    format.setColorSpace(space);
    format.setColorRange(range);
    QVideoFrame frame(format);
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int row = 0; row < 2; ++row) {
        uchar* luma = frame.bits(0) + row * frame.bytesPerLine(0);
        std::memset(luma, left.y, 2);
        std::memset(luma + 2, right.y, 2);
    }
    if (pixels == QVideoFrameFormat::Format_NV12) {
        const uchar chroma[] = {left.u, left.v, right.u, right.v};
        std::memcpy(frame.bits(1), chroma, sizeof chroma);
    } else {
        frame.bits(1)[0] = left.u;
        frame.bits(1)[1] = right.u;
        frame.bits(2)[0] = left.v;
        frame.bits(2)[1] = right.v;
    }
    frame.unmap();
    return frame;
}

void expectNear(QRgb actual, QRgb expected, const char* what) {
    EXPECT_NEAR(qRed(actual), qRed(expected), 2) << what;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), 2) << what;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), 2) << what;
}

TEST(VideoFrameImageTest, PlanarAndSemiPlanarFramesGiveTheSameColours) {
    const Yuv red{81, 90, 240};
    const Yuv white{235, 128, 128};
    for (const auto pixels : {QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_NV12}) {
        const QImage image = videoFrameImage(frameOf(pixels, red, white));
        ASSERT_EQ(image.size(), QSize(4, 2));
        for (int y = 0; y < 2; ++y) {
            expectNear(image.pixel(1, y), qRgb(255, 0, 0), "red block");
            expectNear(image.pixel(2, y), qRgb(255, 255, 255), "white block");
        }
    }
}

TEST(VideoFrameImageTest, RangeAndColourSpaceAreHonoured) {
    // Video-range black and white are 16 and 235; full range spans 0 to 255.
    const QImage video = videoFrameImage(
        frameOf(QVideoFrameFormat::Format_YUV420P, {16, 128, 128}, {235, 128, 128}));
    expectNear(video.pixel(0, 0), qRgb(0, 0, 0), "video black");
    expectNear(video.pixel(3, 0), qRgb(255, 255, 255), "video white");
    const QImage full = videoFrameImage(
        frameOf(QVideoFrameFormat::Format_NV12, {0, 128, 128}, {128, 128, 128},
                QVideoFrameFormat::ColorSpace_BT709, QVideoFrameFormat::ColorRange_Full));
    expectNear(full.pixel(0, 0), qRgb(0, 0, 0), "full black");
    expectNear(full.pixel(3, 0), qRgb(128, 128, 128), "full grey");
    // BT.709 red differs from BT.601 red in its luma and chroma.
    const QImage red709 =
        videoFrameImage(frameOf(QVideoFrameFormat::Format_YUV420P, {63, 102, 240}, {63, 102, 240},
                                QVideoFrameFormat::ColorSpace_BT709));
    expectNear(red709.pixel(0, 0), qRgb(255, 0, 0), "BT.709 red");
}

TEST(VideoFrameImageTest, AnInvalidFrameIsNoPicture) {
    EXPECT_TRUE(videoFrameImage(QVideoFrame()).isNull());
}

} // namespace
