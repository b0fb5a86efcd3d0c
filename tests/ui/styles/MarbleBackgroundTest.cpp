#include "ui/styles/PWMarbleBackground.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

namespace penwick {
namespace {

TEST(MarbleBackground, GeneratorFollowsTheKnownSequence) {
    for (quint64 seed : {quint64(0), quint64(1)}) {
        SeededGenerator random(seed);
        EXPECT_EQ(random.next(), 1082269761ULL);
        EXPECT_EQ(random.next(), 1152992998833853505ULL);
        EXPECT_EQ(random.next(), 11177516664432764457ULL);
    }
    SeededGenerator bounded(1);
    EXPECT_EQ(bounded.next((quint64(1) << 53) + 1), 528452ULL);
    // The first value picks the fallback colour: index 1.
    EXPECT_EQ(PWMarbleBackground::pattern(1, QSizeF(300, 165), std::nullopt).color,
              QColor(0x2E, 0xCC, 0x71));
}

TEST(MarbleBackground, DoublesStayInTheirClosedRange) {
    SeededGenerator random(42);
    for (int i = 0; i < 1000; ++i) {
        const double value = random.nextDouble(0.3, 0.7);
        ASSERT_GE(value, 0.3);
        ASSERT_LE(value, 0.7);
    }
    EXPECT_EQ(random.nextDouble(5, 5), 5);
}

TEST(MarbleBackground, ColourOverrideKeepsTheGeometry) {
    for (quint64 seed : {quint64(1), quint64(77), quint64(0xDEADBEEFCAFEULL)}) {
        const auto plain = PWMarbleBackground::pattern(seed, QSizeF(300, 165), std::nullopt);
        const auto tinted = PWMarbleBackground::pattern(seed, QSizeF(300, 165), QColor(Qt::red));
        EXPECT_EQ(plain.path, tinted.path) << seed;
        EXPECT_EQ(tinted.color, QColor(Qt::red));
        EXPECT_FALSE(plain.path.isEmpty());
        EXPECT_EQ(plain.path.fillRule(), Qt::WindingFill);
    }
}

TEST(MarbleBackground, ZeroSizeStillDrawsBandsOutsideTheEdges) {
    const auto bands = PWMarbleBackground::pattern(9, QSizeF(0, 0), std::nullopt);
    EXPECT_FALSE(bands.path.isEmpty());
    SeededGenerator random(3);
    const auto curve = PWMarbleBackground::randomCurve(QSizeF(0, 0), random);
    for (const QPointF& end : {curve.front(), curve.back()}) {
        EXPECT_TRUE(std::abs(end.x()) == 80 || std::abs(end.y()) == 80);
    }
}

QByteArray pixels(const QImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

TEST(MarbleBackground, CardFaceIsReproducibleAndFaint) {
    const QColor green(0x2E, 0xCC, 0x71);
    const QSize size(300, 165);
    const QImage first = PWMarbleBackground::cardImage(1234, size, green, 0.08);
    // Drawn afresh, not from the cache.
    QImage second(size, QImage::Format_ARGB32_Premultiplied);
    second.fill(Qt::white);
    {
        QPainter painter(&second);
        PWMarbleBackground::draw(painter, 1234, QSizeF(size), green, 0.08);
    }
    EXPECT_EQ(pixels(first), pixels(second));

    // Well inside a band the face is white blended with the colour at 8 %; far outside, white.
    const auto bands = PWMarbleBackground::pattern(1234, QSizeF(size), green);
    int inside = 0;
    int outside = 0;
    for (int y = 2; y < size.height() - 2; y += 3) {
        for (int x = 2; x < size.width() - 2; x += 3) {
            const QRectF probe(x - 2, y - 2, 4, 4);
            bool allIn = true;
            bool anyIn = false;
            for (const QPointF corner :
                 {probe.topLeft(), probe.topRight(), probe.bottomLeft(), probe.bottomRight()}) {
                const bool in = bands.path.contains(corner);
                allIn = allIn && in;
                anyIn = anyIn || in;
            }
            const QColor colour = first.pixelColor(x, y);
            if (allIn) {
                ++inside;
                EXPECT_NEAR(colour.red(), 238, 2);
                EXPECT_NEAR(colour.green(), 251, 2);
                EXPECT_NEAR(colour.blue(), 244, 2);
            } else if (!anyIn) {
                ++outside;
                EXPECT_EQ(colour, QColor(Qt::white));
            }
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
}

} // namespace
} // namespace penwick
