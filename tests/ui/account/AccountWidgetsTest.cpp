// The account screens' card: its shadow looks as the drop-shadow effect drew it, stays beneath
// the card wherever the card goes, and is drawn at a later start from the one kept by the last.
#include "ui/account/AccountWidgets.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QThreadPool>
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

// A card of `size` on its ground, drawn as a screen of a new start draws it: its shadow made anew.
QImage freshCardDrawn(QSize size) {
    QWidget ground;
    auto* card = new Card(size.width(), 0, kRadius, 0, &ground);
    card->setMinimumHeight(size.height());
    const QImage drawn = drawnOn(ground, *card, QPoint(60, 50), size);
    // What it kept is written by then.
    QThreadPool::globalInstance()->waitForDone();
    return drawn;
}

class KeptShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        Card::keepShadowsIn(m_file);
    }
    void TearDown() override { Card::keepShadowsIn(QString()); }

    QByteArray kept() const {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void keep(const QByteArray& bytes) const {
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    QString m_file = m_dir.filePath(QStringLiteral("cache/card-shadow"));
    const QSize m_size{280, 240};
};

TEST_F(KeptShadowTest, ALaterStartDrawsTheShadowTheLastOneKept) {
    Card::keepShadowsIn(QString());
    const QImage unkept = freshCardDrawn(m_size);
    Card::keepShadowsIn(m_file);

    const QImage first = freshCardDrawn(m_size);
    const QByteArray file = kept();
    ASSERT_FALSE(file.isEmpty()) << "the shadow rendered is kept";
    EXPECT_EQ(QFile::permissions(m_file) & 0077, 0) << "the user's alone";
    EXPECT_EQ(first, unkept);
    // Pixel for pixel what it rendered.
    EXPECT_EQ(freshCardDrawn(m_size), unkept);

    // Drawn from the file, not rendered: a shadow kept darker shows darker.
    QByteArray darker = file;
    const qsizetype pixels = darker.indexOf('\n') + 1;
    for (qsizetype i = pixels + 3; i < darker.size(); i += 4)
        darker[i] = char(std::min(255, uchar(darker[i]) * 3));
    keep(darker);
    const QImage fromFile = freshCardDrawn(m_size);
    EXPECT_NE(fromFile, unkept);
    EXPECT_LT(qRed(fromFile.pixel(200, 50 + m_size.height() + 6)),
              qRed(unkept.pixel(200, 50 + m_size.height() + 6)));
}

TEST_F(KeptShadowTest, AShadowKeptForAnotherCardOrDamagedIsRenderedAnewAndKept) {
    (void)freshCardDrawn(QSize(280, 200));
    const QByteArray otherCard = kept();
    ASSERT_FALSE(otherCard.isEmpty());
    Card::keepShadowsIn(QString());
    const QImage unkept = freshCardDrawn(m_size);
    Card::keepShadowsIn(m_file);
    (void)freshCardDrawn(m_size);
    const QByteArray own = kept();

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"another card's", otherCard},
        {"cut short", own.left(own.size() - 1)},
        {"longer", own + QByteArray(4, '\0')},
        {"its header only", own.left(own.indexOf('\n') + 1)},
        {"of another program", QByteArray("not a shadow\n") + own.mid(own.indexOf('\n') + 1)},
        {"empty", QByteArray()},
    };
    for (const auto& kept : cases) {
        SCOPED_TRACE(kept.what);
        keep(kept.bytes);
        EXPECT_EQ(freshCardDrawn(m_size), unkept);
        EXPECT_EQ(this->kept(), own) << "the one rendered is kept in its place";
    }
}

} // namespace
