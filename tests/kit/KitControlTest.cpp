#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "kit/KitPainter.h"
#include "kit/PWControl.h"
#include "kit/SharedImageCache.h"

#include "KitTestSupport.h"

#include <QAccessibleActionInterface>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::accessible;

namespace {

TEST(DesignTokens, NameTheDesignsColoursByValue) {
    const std::pair<const QColor&, const char*> colours[] = {
        {Tokens::accent(), "#007aff"},
        {Tokens::textPrimary(), "#1d1d1f"},
        {Tokens::textSecondary(), "#6e6e73"},
        {Tokens::iconMuted(), "#6b6f76"},
        {Tokens::textFaint(), "#aeaeb2"},
        {Tokens::borderHairline(), "#dddde1"},
        {Tokens::divider(), "#e5e5ea"},
        {Tokens::fieldFill(), "#fafafa"},
        {Tokens::destructive(), "#ff3b30"},
        {Tokens::amber(), "#f59e0b"},
        {Tokens::textMuted(), "#9ca0a8"},
        {Tokens::darkFill(), "#38393d"},
        // Opaque here, though the palette holds them at 70 %.
        {Tokens::amberDeep(), "#d97706"},
        {Tokens::amberPale(), "#fef3c7"},
    };
    for (const auto& [colour, hex] : colours) {
        EXPECT_EQ(colour.name(), QString::fromLatin1(hex));
        EXPECT_EQ(colour.alpha(), 255) << hex;
    }
    const QColor tint = Tokens::withOpacity(Tokens::accent(), 0.08);
    EXPECT_NEAR(tint.alphaF(), 0.08, 0.005);
    EXPECT_EQ(tint.rgb(), Tokens::accent().rgb());
}

TEST(KitIcons, ResolveAssetsAndSymbolsToBundledDrawings) {
    // Our own drawings, Lucide's where the name says so, nothing for unknown names.
    EXPECT_EQ(KitIcons::assetResource(u"Icons/search"), ":/icons/kit/search.svg");
    EXPECT_EQ(KitIcons::assetResource(u"Icons/lucide-x"), ":/icons/lucide/x.svg");
    EXPECT_EQ(KitIcons::assetResource(u"Icons/lucide-wrench"), ":/icons/lucide/wrench.svg");
    EXPECT_TRUE(KitIcons::assetResource(u"Icons/no-such-icon").isEmpty());
    EXPECT_TRUE(KitIcons::assetResource(u"search").isEmpty());
    EXPECT_EQ(KitIcons::resource(u"checkmark"), ":/icons/lucide/check.svg");
    EXPECT_EQ(KitIcons::resource(u"Icons/chevron-down"), ":/icons/kit/chevron-down.svg");
    EXPECT_TRUE(KitIcons::symbolResource(u"no.such.symbol").isEmpty());
    // Every symbol of the table is bundled.
    for (const auto& [symbol, lucide] : KitIcons::symbolTable())
        EXPECT_FALSE(KitIcons::symbolResource(symbol).isEmpty()) << symbol.toStdString();
    for (const char* asset : {"Icons/sliders-horizontal", "Icons/arrow-up-down", "Icons/pin",
                              "Icons/clock", "Icons/layout-grid", "Icons/mic", "Icons/plus",
                              "Icons/chevron-left", "Icons/star-filled"})
        EXPECT_FALSE(KitIcons::assetResource(QString::fromLatin1(asset)).isEmpty()) << asset;
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/lucide/check.svg")));
}

TEST(KitIcons, DrawTintedAndFittedIntoTheirFrame) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // A wide frame: the square drawing is centred, not stretched.
        KitIcons::paintNamed(painter, QRectF(0, 0, 40, 20), u"Icons/search", Tokens::accent());
    }
    int tinted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel != QColor(Qt::white)) {
                ++tinted;
                EXPECT_GE(x, 10) << "drawn outside the centred square";
                EXPECT_LT(x, 30) << "drawn outside the centred square";
                // Mixed with white only: the accent's hue.
                EXPECT_EQ(pixel.blue(), 255);
            }
        }
    }
    EXPECT_GT(tinted, 20);
}

// The ink on `image`: its pixels' coverage, summed.
int inked(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y));
    return ink;
}

// Kept images: another thread's first one is the one answered; past the byte limit the first
// kept make way; what painters asked for is noted in order, once each, up to its limit.
TEST(SharedImageCache, AnswersTheFirstKeptDropsTheOldestPastItsLimitAndNotesWhatWasDrawn) {
    const auto image = [](QRgb fill) {
        QImage made(10, 10, QImage::Format_ARGB32_Premultiplied); // 400 bytes
        made.fill(fill);
        return made;
    };
    SharedImageCache<int> cache(1000, 3);
    EXPECT_FALSE(cache.find(1, true));
    EXPECT_EQ(cache.keep(1, image(0xff000001), false).pixel(0, 0), 0xff000001);
    EXPECT_EQ(cache.keep(1, image(0xff000002), true).pixel(0, 0), 0xff000001) << "the first kept";
    cache.keep(2, image(0xff000003), true);
    ASSERT_TRUE(cache.find(1, true));
    cache.keep(3, image(0xff000004), true);
    EXPECT_FALSE(cache.find(1, false)) << "1,200 bytes: the first kept made way";
    EXPECT_TRUE(cache.find(2, false));
    EXPECT_TRUE(cache.find(3, false));
    cache.keep(4, image(0xff000005), true);
    EXPECT_EQ(cache.drawn(), (QList<int>{1, 2, 3})) << "once each, three at the most";
}

// A soft shadow: as dense as its colour well within the shape, fading evenly and alike on
// every side across the edge, gone beyond the blur's reach; at twice the pixels, the same shadow.
TEST(KitPainterShadow, ItIsSolidWithinFadesAlikeOnEverySideAndEndsWithinItsReach) {
    const auto shadow = [](qreal ratio) {
        QImage image(QSize(160, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        KitPainter::paintShadow(painter, KitPainter::roundedRect(QRectF(20, 20, 120, 60), 10),
                                QColor(0, 0, 0, 200), 9, QPointF(0, 0));
        return image;
    };
    const QImage image = shadow(1);
    const auto alpha = [&image](int x, int y) { return qAlpha(image.pixel(x, y)); };
    EXPECT_NEAR(alpha(80, 50), 200, 1);
    EXPECT_EQ(alpha(4, 50), 0);
    EXPECT_EQ(alpha(80, 4), 0);
    EXPECT_NEAR(alpha(20, 50), 100, 25) << "half the density at the edge";
    for (int x = 1; x < 80; ++x)
        EXPECT_GE(alpha(x, 50), alpha(x - 1, 50)) << x;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 160; ++x) {
            ASSERT_NEAR(alpha(x, y), alpha(159 - x, y), 1) << x << "," << y;
            ASSERT_NEAR(alpha(x, y), alpha(x, 99 - y), 1) << x << "," << y;
        }
    }
    const QImage sharp = shadow(2);
    for (const QPoint at : {QPoint(80, 50), QPoint(20, 50), QPoint(12, 50), QPoint(80, 14)})
        EXPECT_NEAR(qAlpha(sharp.pixel(at * 2)), alpha(at.x(), at.y()), 12)
            << at.x() << "," << at.y();
}

TEST(KitIcons, ListTheRenderingsDrawnInOrderAsTextThatGivesThemBack) {
    const QColor tint(0x12, 0x34, 0x56);
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    KitIcons::paintNamed(painter, QRectF(0, 0, 17, 17), u"Icons/lucide-wrench", tint);
    KitIcons::paintNamed(painter, QRectF(20, 0, 17, 17), u"star", tint, QFont::Bold);
    painter.end();
    const KitIcons::Rendering wrench{QStringLiteral(":/icons/lucide/wrench.svg"), QSize(17, 17),
                                     tint.rgba(), 0};
    const KitIcons::Rendering star{QStringLiteral(":/icons/lucide/star.svg"), QSize(17, 17),
                                   tint.rgba(), 275};
    const QList<KitIcons::Rendering> drawn = KitIcons::renderingsMade();
    ASSERT_TRUE(drawn.contains(wrench));
    ASSERT_TRUE(drawn.contains(star));
    EXPECT_LT(drawn.indexOf(wrench), drawn.indexOf(star));
    EXPECT_EQ(KitIcons::decodeRenderings(KitIcons::encodeRenderings(drawn)), drawn);
}

TEST(KitIcons, AListNamesOnlyTheProgramsOwnDrawingsAtSaneSizes) {
    const char* refused[] = {
        "/etc/passwd 16 16 ff000000 0",            // not one of the program's drawings
        "icons/kit/plus.svg 16 16 ff000000 0",     // a relative path
        ":/icons/kit/plus.svg 0 16 ff000000 0",    // empty
        ":/icons/kit/plus.svg 16 9000 ff000000 0", // far too large
        ":/icons/kit/plus.svg 16 16 zz 0",         // no colour
        ":/icons/kit/plus.svg 16 16 ff000000 -5",  // no line width
        ":/icons/kit/plus.svg 16 16 ff000000",     // cut short
        ":/icons/kit/plus.svg 16 16 ff000000 0 1", // something more
    };
    for (const char* line : refused) {
        EXPECT_TRUE(KitIcons::decodeRenderings(QByteArray(line) + '\n').isEmpty()) << line;
    }
    const QList<KitIcons::Rendering> kept =
        KitIcons::decodeRenderings(QByteArray("garbage\n:/icons/kit/plus.svg 14 12 ff6b6f76 250"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0], (KitIcons::Rendering{QStringLiteral(":/icons/kit/plus.svg"), QSize(14, 12),
                                            0xff6b6f76, 250}));
}

TEST(KitIcons, APrerenderedIconIsDrawnWithItsOwnLineAndNotListedUntilDrawn) {
    const QColor tint(0x20, 0x80, 0x40);
    const QString plus = QStringLiteral(":/icons/kit/plus.svg");
    const KitIcons::Rendering heavy{plus, QSize(23, 23), tint.rgba(), 275};
    KitIcons::prerender({heavy});
    EXPECT_FALSE(KitIcons::renderingsMade().contains(heavy));
    const auto draw = [&](QFont::Weight weight) {
        QImage image(23, 23, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        KitIcons::paintNamed(painter, QRectF(0, 0, 23, 23), u"Icons/plus", tint, weight);
        return image;
    };
    const QImage prerendered = draw(QFont::Bold);
    EXPECT_TRUE(KitIcons::renderingsMade().contains(heavy));
    EXPECT_EQ(prerendered.pixelColor(11, 11).rgb(), tint.rgb());
    // Its heavier line: more ink than the drawing's own line, drawn afresh.
    EXPECT_GT(inked(prerendered), inked(draw(QFont::Normal)));
}

// A control that counts its activations.
class Probe final : public PWControl {
public:
    using PWControl::contentOpacity;
    int activations = 0;

protected:
    void onActivated() override {
        ++activations;
        PWControl::onActivated();
    }
};

TEST(PWControl, ActivatesOnAReleasedClickAndOnSpaceOrEnterButNotWhenDisabled) {
    QWidget window;
    auto* probe = new Probe;
    probe->setParent(&window);
    probe->setGeometry(10, 10, 60, 30);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(probe, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(probe->activations, 1);
    // Pressed inside, released outside: no click.
    QTest::mousePress(probe, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_TRUE(probe->hasState(PWControl::State::Pressed));
    EXPECT_DOUBLE_EQ(probe->contentOpacity(), Tokens::pressedOpacity);
    QTest::mouseRelease(probe, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(probe->activations, 1);
    EXPECT_FALSE(probe->hasState(PWControl::State::Pressed));
    // The right button does not click.
    QTest::mouseClick(probe, Qt::RightButton, {}, QPoint(20, 15));
    EXPECT_EQ(probe->activations, 1);

    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(probe, key);
    EXPECT_EQ(probe->activations, 4);
    QTest::keyClick(probe, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(probe->activations, 4);

    probe->setEnabled(false);
    EXPECT_DOUBLE_EQ(probe->contentOpacity(), Tokens::disabledOpacity);
    QTest::mouseClick(probe, Qt::LeftButton, {}, QPoint(20, 15));
    QTest::keyClick(probe, Qt::Key_Space);
    probe->activate();
    EXPECT_EQ(probe->activations, 4);
    EXPECT_TRUE(probe->hasState(PWControl::State::Disabled));
}

TEST(PWControl, TakesFocusByTabOnlyAndNotWhenItOnlyShowsSomething) {
    Probe clickable;
    EXPECT_EQ(clickable.focusPolicy(), Qt::TabFocus);
    Probe heading;
    heading.setClickable(false);
    EXPECT_EQ(heading.focusPolicy(), Qt::NoFocus);
    heading.activate();
    EXPECT_EQ(heading.activations, 0);
}

TEST(PWControl, PreviewStatesAreDrawnWithoutChangingBehaviour) {
    Probe probe;
    probe.setPreviewStates(PWControl::State::Pressed | PWControl::State::Focused);
    EXPECT_TRUE(probe.hasState(PWControl::State::Pressed));
    EXPECT_TRUE(probe.hasState(PWControl::State::Focused));
    EXPECT_FALSE(probe.hasFocus());
    probe.activate();
    EXPECT_EQ(probe.activations, 1);
}

TEST(PWControl, ShowsAssistiveTechnologiesItsRoleLabelsStatesAndPressAction) {
    QWidget window;
    auto* probe = new Probe;
    probe->setParent(&window);
    probe->setIdentifier(QStringLiteral("kit_probe"));
    probe->setAccessibleName(QStringLiteral("Sort templates"));
    probe->setAccessibleDescription(QStringLiteral("Destructive action"));
    window.show();

    EXPECT_EQ(probe->objectName(), "kit_probe");
    QAccessibleInterface* face = accessible(probe);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), "Sort templates");
    EXPECT_EQ(face->text(QAccessible::Description), "Destructive action");
    EXPECT_FALSE(face->state().selected);
    EXPECT_TRUE(face->state().focusable);
    probe->setSelected(true);
    EXPECT_TRUE(face->state().selected);

    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(probe->activations, 1);

    probe->setClickable(false);
    probe->setAccessibleRole(QAccessible::Heading);
    EXPECT_EQ(face->role(), QAccessible::Heading);
    EXPECT_FALSE(
        face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_FALSE(face->state().focusable);
}

} // namespace
