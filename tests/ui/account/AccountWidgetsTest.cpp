// The account screens' card: its shadow looks as the drop-shadow effect drew it, and stays beneath
// the card wherever the card goes.
#include "ui/account/AccountWidgets.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using penwick::account::Card;

namespace {

constexpr qreal kRadius = 16;

// A white rounded rectangle under the drop-shadow effect the card once carried.
class EffectCard final : public QWidget {
public:
    explicit EffectCard(QWidget* parent) : QWidget(parent) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, int(255 * 0.08)));
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 4);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(path, Qt::white);
    }
};

// A grey ground the size of a screen part, with `card` placed at `at`.
QImage drawnOn(QWidget& ground, QWidget& card, QPoint at, QSize size) {
    ground.setFixedSize(400, 360);
    ground.setAutoFillBackground(true);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, QColor(0xEB, 0xE5, 0xDF));
    ground.setPalette(palette);
    card.setGeometry(QRect(at, size));
    ground.show();
    return ground.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

TEST(CardTest, ItsShadowLooksAsTheDropShadowEffectDrewIt) {
    const QPoint at(60, 50);
    const QSize size(280, 240);
    QWidget effectGround;
    EffectCard effectCard(&effectGround);
    const QImage expected = drawnOn(effectGround, effectCard, at, size);

    QWidget ground;
    auto* card = new Card(size.width(), 0, kRadius, 0, &ground);
    card->setMinimumHeight(size.height());
    const QImage drawn = drawnOn(ground, *card, at, size);

    EXPECT_EQ(card->graphicsEffect(), nullptr);
    // The shadow is there: below the card the ground is darker than far away from it.
    EXPECT_LT(qRed(drawn.pixel(200, at.y() + size.height() + 6)), qRed(drawn.pixel(5, 5)));
    EXPECT_LE(largestDifference(drawn, expected), 2);
}

TEST(CardTest, TheShadowFollowsTheCardBeneathIt) {
    QWidget ground;
    ground.resize(600, 500);
    auto* layout = new QVBoxLayout(&ground);
    // Made without a parent, as the sign-in screen makes its card, then laid out.
    auto* card = new Card(300, 20, kRadius, 8);
    layout->addWidget(card, 0, Qt::AlignCenter);
    ground.show();
    QWidget* shadow = card->shadow();
    ASSERT_NE(shadow, nullptr);
    const auto follows = [&] {
        EXPECT_EQ(shadow->parentWidget(), &ground);
        EXPECT_EQ(shadow->geometry(), card->geometry().marginsAdded(Card::kShadowMargins));
        const QObjectList& siblings = ground.children();
        EXPECT_EQ(siblings.indexOf(shadow) + 1, siblings.indexOf(card)) << "just beneath";
        EXPECT_EQ(shadow->isVisible(), card->isVisible());
    };
    follows();

    card->setMinimumHeight(320);
    layout->activate();
    follows();
    card->raise();
    follows();
    card->hide();
    follows();
    EXPECT_FALSE(shadow->isVisible());
    card->show();
    follows();

    const QPointer<QWidget> watched(shadow);
    delete card;
    EXPECT_TRUE(watched.isNull()) << "the shadow goes with its card";
}

} // namespace
