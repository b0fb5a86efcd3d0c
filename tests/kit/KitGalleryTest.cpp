#include "kit/gallery/KitGallery.h"
#include "kit/DesignTokens.h"
#include "kit/PWControl.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace penwick;

// The kit gallery on a real display, compared with the pictures committed beside this test. To
// take new pictures after a deliberate change of the kit's look, run this test with
// PENWICK_UPDATE_GALLERY_REFERENCES=1 and look at every changed picture before committing it.

namespace {

// A pixel differs when a channel moves by more than this; a picture differs when more than
// kDifferentShare of its pixels do. Room for small changes of glyph rendering, not of the kit.
constexpr int kChannelTolerance = 24;
constexpr double kDifferentShare = 0.002;

struct Comparison {
    qint64 different = 0;
    qint64 total = 0;
    QImage diff;
};

Comparison compare(const QImage& actual, const QImage& reference) {
    Comparison out;
    out.total = qint64(actual.width()) * actual.height();
    out.diff = QImage(actual.size(), QImage::Format_RGB32);
    out.diff.fill(Qt::white);
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb r = reference.pixel(x, y);
            const int delta =
                std::max({std::abs(qRed(a) - qRed(r)), std::abs(qGreen(a) - qGreen(r)),
                          std::abs(qBlue(a) - qBlue(r))});
            if (delta > kChannelTolerance) {
                ++out.different;
                out.diff.setPixel(x, y, qRgb(255, 0, 0));
            } else {
                const int grey = 200 + qGray(a) / 5;
                out.diff.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
    }
    return out;
}

class KitGalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KitGallery::prepareApplication();
        gallery = KitGallery::build();
        gallery->resize(KitGallery::windowSize());
        gallery->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery));
    }
    static void TearDownTestSuite() {
        delete gallery;
        gallery = nullptr;
    }

    static QImage grab(QWidget* widget) {
        return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QWidget* shown(const char* name) {
        return gallery->findChild<QWidget*>(QString::fromLatin1(name));
    }

    static QWidget* gallery;
};

QWidget* KitGalleryTest::gallery = nullptr;

TEST_F(KitGalleryTest, LooksLikeItsReferencePictures) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QDir references(QStringLiteral(PENWICK_GALLERY_REFERENCES));
    const QDir diffs(QStringLiteral(PENWICK_GALLERY_DIFFS));
    const bool update = qEnvironmentVariableIntValue("PENWICK_UPDATE_GALLERY_REFERENCES") == 1;
    const QList<QWidget*> sections = KitGallery::sections(gallery);
    ASSERT_EQ(sections.size(), 10);
    for (QWidget* section : sections) {
        const QString name = KitGallery::sectionName(section);
        SCOPED_TRACE(name.toStdString());
        const QImage actual = grab(section);
        const QString referencePath = references.filePath(name + QStringLiteral(".png"));
        if (update) {
            ASSERT_TRUE(actual.save(referencePath));
            continue;
        }
        const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull()) << "no reference picture " << referencePath.toStdString();
        diffs.mkpath(QStringLiteral("."));
        const QString actualPath = diffs.filePath(name + QStringLiteral("-actual.png"));
        const QString diffPath = diffs.filePath(name + QStringLiteral("-diff.png"));
        if (actual.size() != reference.size()) {
            actual.save(actualPath);
            ADD_FAILURE() << "size " << actual.width() << "x" << actual.height() << ", expected "
                          << reference.width() << "x" << reference.height() << "; saved "
                          << actualPath.toStdString();
            continue;
        }
        const Comparison comparison = compare(actual, reference);
        if (double(comparison.different) > kDifferentShare * double(comparison.total)) {
            actual.save(actualPath);
            comparison.diff.save(diffPath);
            ADD_FAILURE() << comparison.different << " of " << comparison.total
                          << " pixels differ; saved " << actualPath.toStdString() << " and "
                          << diffPath.toStdString();
        }
    }
}

TEST_F(KitGalleryTest, DrawsTheFocusRingInTheAccentAndTintsTheSelectedRow) {
    QWidget* focused = shown("gallery_sortButton_short_focused");
    QWidget* normal = shown("gallery_sortButton_short_normal");
    ASSERT_NE(focused, nullptr);
    ASSERT_NE(normal, nullptr);
    const QImage ring = grab(focused);
    const QColor accent = Tokens::accent();
    for (const QPoint probe : {QPoint(1, ring.height() / 2), QPoint(ring.width() / 2, 0),
                               QPoint(ring.width() - 2, ring.height() / 2)}) {
        const QColor pixel = ring.pixelColor(probe);
        EXPECT_NEAR(pixel.red(), accent.red(), 8) << probe.x() << "," << probe.y();
        EXPECT_NEAR(pixel.green(), accent.green(), 8) << probe.x() << "," << probe.y();
        EXPECT_NEAR(pixel.blue(), accent.blue(), 8) << probe.x() << "," << probe.y();
    }
    // Without focus the same place is the hairline border.
    EXPECT_EQ(grab(normal).pixelColor(0, ring.height() / 2), Tokens::borderHairline());

    // The selected row: the accent at 8 % over white.
    QWidget* selected = shown("gallery_menuRow_selected_normal");
    QWidget* plain = shown("gallery_menuRow_plain_normal");
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(plain, nullptr);
    const QColor tint = grab(selected).pixelColor(selected->width() / 2, 2);
    EXPECT_NEAR(tint.red(), 235, 2);
    EXPECT_NEAR(tint.green(), 244, 2);
    EXPECT_EQ(tint.blue(), 255);
    EXPECT_EQ(grab(plain).pixelColor(plain->width() / 2, 2), QColor(Qt::white));
    // A destructive row's text is red.
    const QImage destructive = grab(shown("gallery_menuRow_destructive_normal"));
    bool red = false;
    for (int x = 0; x < destructive.width() && !red; ++x) {
        const QColor pixel = destructive.pixelColor(x, destructive.height() / 2);
        red = pixel.red() > 230 && pixel.green() < 120 && pixel.blue() < 110;
    }
    EXPECT_TRUE(red);
}

TEST_F(KitGalleryTest, FillsThePrimaryButtonDarkAndDimsADisabledOneToFortyPercent) {
    QWidget* normal = shown("gallery_button_primary_normal");
    QWidget* disabled = shown("gallery_button_primary_disabled");
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(disabled, nullptr);
    const QPoint probe(4, normal->height() / 2);
    EXPECT_EQ(grab(normal).pixelColor(probe), Tokens::darkFill());
    // 38393D at 0.4 over the white section.
    const QColor dim = grab(disabled).pixelColor(probe);
    const QColor fill = Tokens::darkFill();
    auto blend = [](int channel) { return 255 + (channel - 255) * 0.4; };
    EXPECT_NEAR(dim.red(), blend(fill.red()), 2);
    EXPECT_NEAR(dim.green(), blend(fill.green()), 2);
    EXPECT_NEAR(dim.blue(), blend(fill.blue()), 2);
    // The toggle's track: dark when on, E5E5EA when off.
    EXPECT_EQ(grab(shown("gallery_toggle_on_normal")).pixelColor(3, 10), Tokens::darkFill());
    EXPECT_EQ(grab(shown("gallery_toggle_off_normal")).pixelColor(33, 10), Tokens::divider());
}

TEST_F(KitGalleryTest, ShowsEveryControlInEveryLook) {
    for (const char* control : {"sortButton_short",
                                "sortButton_long",
                                "sortButton_empty",
                                "filterButton_standard",
                                "actionsButton_30",
                                "actionsButton_24",
                                "dropdownPicker_long",
                                "menuRow_selected",
                                "menuRow_destructive",
                                "menuRow_long",
                                "menuRow_empty",
                                "searchField_hint",
                                "searchField_text",
                                "shortcutRecorder_combo",
                                "button_primary",
                                "button_secondary",
                                "button_emptyLabel",
                                "closeButton_grey",
                                "backButton_text",
                                "backButton_square",
                                "newItemButton_template",
                                "toggle_on",
                                "toggle_off"}) {
        for (const char* look : {"normal", "hover", "pressed", "focused", "disabled"}) {
            const QString name =
                QStringLiteral("gallery_%1_%2").arg(QLatin1String(control), QLatin1String(look));
            auto* shownControl = gallery->findChild<PWControl*>(name);
            ASSERT_NE(shownControl, nullptr) << name.toStdString();
            EXPECT_TRUE(shownControl->isVisible()) << name.toStdString();
        }
    }
    // The long row is shown whole: the card is never narrower than its row asks.
    QWidget* longRow = shown("gallery_menuRow_long_normal");
    EXPECT_GE(longRow->width(), longRow->sizeHint().width());
}

} // namespace
