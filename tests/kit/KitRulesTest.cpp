// The rules of the kit's controls that need no drawing: palette arithmetic, the selection bar's
// enabling and colours, the empty state's parts, the showcase's paging, the waveform's history
// and bars, and the switcher's capsule.
#include "kit/PWColorSliderBar.h"
#include "kit/PWEmptyStateView.h"
#include "kit/PWLiveAudioWaveform.h"
#include "kit/PWNewItemButton.h"
#include "kit/PWSelectionToolbarView.h"
#include "kit/PWSwitcher.h"
#include "kit/video/PWShowcaseView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace penwick;

namespace {

TEST(ColorPalette, HexAtAFractionInterpolatesAndTruncates) {
    const std::pair<qreal, const char*> cases[] = {
        {0, "FF3B30"},   {0.085, "FF6818"}, {0.17, "FF9500"}, {0.25, "FFB000"}, {0.5, "34C759"},
        {0.6, "4AC7B7"}, {0.9, "4869F1"},   {1, "AF52DE"},    {-0.3, "FF3B30"}, {2, "AF52DE"},
    };
    for (const auto& [fraction, hex] : cases)
        EXPECT_EQ(PWColorSliderBar::hex(fraction), QString::fromLatin1(hex)) << fraction;
    // Not a number matches no pair of stops: the last stop.
    EXPECT_EQ(PWColorSliderBar::hex(std::numeric_limits<qreal>::quiet_NaN()), "AF52DE");
    // color(at:) does not truncate, so it lies within one unit of hex(at:).
    const QColor c = PWColorSliderBar::color(0.6);
    EXPECT_NEAR(c.redF() * 255, 0x4A, 1.0);
    EXPECT_NEAR(c.greenF() * 255, 0xC7, 1.0);
    EXPECT_NEAR(c.blueF() * 255, 0xB7, 1.0);
    EXPECT_EQ(c.alpha(), 255);
}

TEST(ColorPalette, FractionForHexFindsTheNearestSampledPosition) {
    const std::pair<const char*, qreal> cases[] = {
        {"FF3B30", 0},
        {"FF9500", 0.17},
        {"FFCC00", 0.33},
        {"34C759", 0.5},
        {"5AC8FA", 0.67},
        {"007AFF", 0.83},
        {"AF52DE", 1},
        {"FFFFFF", 0.67},
        {"808080", 0.56},
        {"ff9500", 0.17},
        {" 5AC8FA", 0.67},
        {"0x34C759", 0.5},
        {"0X5AC8FA", 0.67},
        // Its own reader, not the app's colorFromHex(): a "#" or anything else reads as black,
        // and black is nearest to no stop in particular: the middle.
        {"#FF3B30", 0.5},
        {"000000", 0.5},
        {"", 0.5},
        {"zz", 0.5},
    };
    for (const auto& [hex, fraction] : cases)
        EXPECT_NEAR(PWColorSliderBar::fraction(QString::fromLatin1(hex)), fraction, 1e-9) << hex;
}

TEST(ColorPalette, DarkenedHexScalesEveryChannelAndStaysSixDigits) {
    const std::tuple<const char*, qreal, const char*> cases[] = {
        {"FF9500", 0.2, "CC7700"},
        {"007AFF", 0.2, "0061CC"},
        {"34C759", 0.5, "1A632C"},
        {"34C759", 1, "000000"},
        {"abcdef", 0, "ABCDEF"},
        {"FF9500", 2, "000000"},
        // Brightening stops at 255 instead of writing a three-digit channel.
        {"FF9500", -0.5, "FFDF00"},
        {"808080", -1, "FFFFFF"},
    };
    for (const auto& [hex, amount, expected] : cases)
        EXPECT_EQ(PWColorSliderBar::darkenedHex(QString::fromLatin1(hex), amount),
                  QString::fromLatin1(expected))
            << hex << " by " << amount;
}

TEST(ColorPalette, ReadsOneHexNumberLikeAScanner) {
    EXPECT_EQ(PWColorSliderBar::readHex(u"  0xff9500"), 0xFF9500u);
    EXPECT_EQ(PWColorSliderBar::readHex(u"FF95zz"), 0xFF95u);
    EXPECT_EQ(PWColorSliderBar::readHex(u"0x"), 0u);
    EXPECT_EQ(PWColorSliderBar::readHex(u"#FF3B30"), 0u);
}

PWSelectionAction action(const char* label, bool destructive = false, bool enabled = true) {
    return PWSelectionAction(QString::fromLatin1(label), QStringLiteral("trash"), destructive,
                             enabled, {});
}

TEST(SelectionToolbarRules, ActionsNeedASelectionAndTheirOwnersConsent) {
    struct Case {
        int selected;
        bool enabled;
        bool expected;
    };
    const Case cases[] = {
        {0, true, false}, {1, true, true}, {12, true, true}, {1, false, false}, {0, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SelectionToolbarRules::isActionEnabled(c.selected, action("A", false, c.enabled)),
                  c.expected)
            << c.selected << " " << c.enabled;
    }
}

TEST(SelectionToolbarRules, DisabledActionsAreGreyEvenWhenDestructive) {
    EXPECT_EQ(SelectionToolbarRules::actionColor(false, true).name(), "#aeaeb2");
    EXPECT_EQ(SelectionToolbarRules::actionColor(false, false).name(), "#aeaeb2");
    EXPECT_EQ(SelectionToolbarRules::actionColor(true, true).name(), "#ff3b30");
    EXPECT_EQ(SelectionToolbarRules::actionColor(true, false).name(), "#1d1d1f");
}

TEST(SelectionToolbarRules, OneDividerBetweenActionsAndOneBeforeDone) {
    EXPECT_EQ(SelectionToolbarRules::dividerCount(0), 1);
    EXPECT_EQ(SelectionToolbarRules::dividerCount(1), 1);
    EXPECT_EQ(SelectionToolbarRules::dividerCount(3), 3);
    EXPECT_EQ(SelectionToolbarRules::countText(0), "0 selected");
    EXPECT_EQ(SelectionToolbarRules::countText(1), "1 selected");
    EXPECT_EQ(SelectionToolbarRules::selectAllLabel(true), "Deselect all");
    EXPECT_EQ(SelectionToolbarRules::selectAllHint(false), "Double-tap to select all items");
}

TEST(EmptyStateRules, TheCallToActionNeedsLabelAndActionAndAnAssetBeatsTheSymbol) {
    PWEmptyStateContent content;
    content.icon = QStringLiteral("doc.text");
    EXPECT_EQ(EmptyStateRules::iconName(content), "doc.text");
    EXPECT_FALSE(EmptyStateRules::showsCallToAction(content));
    EXPECT_EQ(EmptyStateRules::items(content),
              QStringList({"illustration", "headline", "message"}));

    content.ctaLabel = QStringLiteral("Create template");
    EXPECT_FALSE(EmptyStateRules::showsCallToAction(content));
    content.ctaLabel.reset();
    content.ctaAction = [] {};
    EXPECT_FALSE(EmptyStateRules::showsCallToAction(content));
    content.ctaLabel = QStringLiteral("Create template");
    EXPECT_TRUE(EmptyStateRules::showsCallToAction(content));
    content.hint = QStringLiteral("Tip");
    EXPECT_EQ(EmptyStateRules::items(content),
              QStringList({"illustration", "headline", "message", "cta", "hint"}));

    content.icon.clear();
    content.iconAsset = QStringLiteral("Icons/star-filled");
    EXPECT_EQ(EmptyStateRules::iconName(content), "Icons/star-filled");

    EXPECT_EQ(EmptyStateRules::collectionMessage(QStringLiteral("Sales")),
              "Templates in \"Sales\" will appear here.");
    EXPECT_EQ(EmptyStateRules::collectionMessage(QString()), "Templates in \"\" will appear here.");
}

TEST(ShowcaseModel, WithNoPagesItOnlyCompletes) {
    ShowcaseModel model(0);
    EXPECT_EQ(model.primaryTitle(), "Get Started");
    EXPECT_EQ(model.primaryHint(), "Finishes and closes");
    EXPECT_EQ(model.stepLabel(), "");
    EXPECT_FALSE(model.showsBack());
    EXPECT_EQ(model.advance(), ShowcaseModel::Step::completed);
    EXPECT_FALSE(model.goBack());
    EXPECT_EQ(model.activeIndex(), 0);
}

TEST(ShowcaseModel, OnePageIsTheLastPage) {
    ShowcaseModel model(1);
    EXPECT_EQ(model.primaryTitle(), "Get Started");
    EXPECT_EQ(model.stepLabel(), "Step 1 of 1");
    EXPECT_EQ(model.advance(), ShowcaseModel::Step::completed);
    EXPECT_EQ(model.activeIndex(), 0);
    EXPECT_FALSE(model.showsBack());
}

TEST(ShowcaseModel, ThreePagesReadContinueNextGetStarted) {
    ShowcaseModel model(3);
    struct Expect {
        const char* title;
        const char* hint;
        const char* step;
        bool back;
    };
    const Expect pages[] = {
        {"Continue", "Advances to next feature", "Step 1 of 3", false},
        {"Next", "Advances to next feature", "Step 2 of 3", true},
        {"Get Started", "Finishes and closes", "Step 3 of 3", true},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.activeIndex(), i);
        EXPECT_EQ(model.primaryTitle(), pages[i].title);
        EXPECT_EQ(model.primaryHint(), pages[i].hint);
        EXPECT_EQ(model.stepLabel(), pages[i].step);
        EXPECT_EQ(model.showsBack(), pages[i].back);
        EXPECT_EQ(model.advance(),
                  i < 2 ? ShowcaseModel::Step::moved : ShowcaseModel::Step::completed);
    }
    EXPECT_EQ(model.activeIndex(), 2);
    EXPECT_TRUE(model.goBack());
    EXPECT_TRUE(model.goBack());
    EXPECT_FALSE(model.goBack());
    EXPECT_EQ(model.activeIndex(), 0);
}

TEST(ShowcaseModel, TextLabelJoinsThePresentTexts) {
    using T = std::optional<QString>;
    EXPECT_EQ(ShowcaseModel::textLabel(T("A"), T("B")), "A. B");
    EXPECT_EQ(ShowcaseModel::textLabel(T("A"), std::nullopt), "A");
    EXPECT_EQ(ShowcaseModel::textLabel(T(""), T("B")), "B");
    EXPECT_EQ(ShowcaseModel::textLabel(std::nullopt, T("")), "");
    EXPECT_FALSE(ShowcaseModel::hasText(T(""), std::nullopt));
    EXPECT_TRUE(ShowcaseModel::hasText(std::nullopt, T("B")));
}

TEST(WaveformRules, KeepsTheNewest400Levels) {
    QList<float> samples;
    for (int i = 0; i < 450; ++i)
        WaveformRules::append(samples, float(i));
    ASSERT_EQ(samples.size(), 400);
    EXPECT_EQ(samples.first(), 50.0f);
    EXPECT_EQ(samples.last(), 449.0f);
    WaveformRules::append(samples, -1.0f, 3);
    EXPECT_EQ(samples, QList<float>({448.0f, 449.0f, -1.0f}));
}

TEST(WaveformRules, BarsFitWholeStepsAndAtLeastOne) {
    const std::tuple<qreal, qreal, int> cases[] = {
        {300, 4, 75},
        {78, 4, 19},
        {3, 4, 1},
        {0, 4, 1},
        {40, 0, 1},
        {40, -2, 1},
        {std::numeric_limits<qreal>::quiet_NaN(), 4, 1},
    };
    for (const auto& [width, step, count] : cases)
        EXPECT_EQ(WaveformRules::barCount(width, step), count) << width << " / " << step;
}

TEST(WaveformRules, AShortHistorySitsAtTheRightEdge) {
    EXPECT_EQ(WaveformRules::barValues({}, 3), QList<float>({0, 0, 0}));
    EXPECT_EQ(WaveformRules::barValues({0.1f, 0.2f, 0.3f}, 5),
              QList<float>({0, 0, 0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(WaveformRules::barValues({0.1f, 0.2f, 0.3f}, 2), QList<float>({0.2f, 0.3f}));
}

TEST(WaveformRules, BarHeightsApplyGainCapAndMinimum) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::tuple<float, float, qreal> cases[] = {
        {0.5f, 4, 32}, {0.1f, 4, 12.8}, {0, 4, 2}, {-0.5f, 4, 2}, {nan, 4, 32}, {0.01f, 4, 2},
    };
    for (const auto& [value, gain, height] : cases)
        EXPECT_NEAR(WaveformRules::barHeight(value, gain, 32, 2), height, 1e-4) << value;
}

TEST(WaveformRules, BarsAreCentredAndSpacedByTheStep) {
    const WaveformRules::Look look{Qt::black, 2, 2, 2, 4};
    const QList<QRectF> bars = WaveformRules::barRects({0.5f, 0.1f, 0.3f}, QSizeF(40, 32), look);
    ASSERT_EQ(bars.size(), 10);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bars.at(i), QRectF(4 * i, 15, 2, 2)) << i;
    EXPECT_EQ(bars.at(7), QRectF(28, 0, 2, 32));
    EXPECT_NEAR(bars.at(8).height(), 12.8, 1e-4);
    EXPECT_NEAR(bars.at(8).center().y(), 16, 1e-9);
    // Narrower than one step: one bar at the left edge.
    const QList<QRectF> one = WaveformRules::barRects({}, QSizeF(3, 22), look);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().x(), 0);
}

TEST(WaveformRules, PollIntervalIsTruncatedAndNoneForAnUnusableRate) {
    EXPECT_EQ(WaveformRules::pollInterval(30), std::optional<Duration>(Duration(33333333)));
    EXPECT_EQ(WaveformRules::pollInterval(1), std::optional<Duration>(Duration(1000000000)));
    for (double rate : {0.0, -30.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(WaveformRules::pollInterval(rate).has_value()) << rate;
}

TEST(SwitcherRules, CapsuleIsAnEvenSplitNeverNegative) {
    EXPECT_DOUBLE_EQ(PWSwitcherBase::capsuleHeight(100, 3, 2), 32);
    EXPECT_DOUBLE_EQ(PWSwitcherBase::capsuleHeight(30, 1, 2), 30);
    EXPECT_DOUBLE_EQ(PWSwitcherBase::capsuleHeight(3, 3, 2), 0);
    EXPECT_DOUBLE_EQ(PWSwitcherBase::capsuleHeight(40, 0, 2), 40);
    EXPECT_DOUBLE_EQ(PWSwitcherBase::capsuleOffset(32, 2, 2), 68);
    const QList<QString> items{"a", "b", "a"};
    EXPECT_EQ(PWSwitcher<QString>::selectedIndexOf(items, "b"), 1);
    EXPECT_EQ(PWSwitcher<QString>::selectedIndexOf(items, "a"), 0);
    EXPECT_EQ(PWSwitcher<QString>::selectedIndexOf(items, "z"), 0);
    EXPECT_EQ(PWSwitcher<QString>::selectedIndexOf({}, "z"), 0);
}

TEST(NewItemButtonRules, IdentifierIsTheLabelLowerCasedWithoutSpaces) {
    const std::pair<const char*, const char*> cases[] = {
        {"New Template", "utilityBar_button_newtemplate"},
        {"New  Style 2!", "utilityBar_button_newstyle2!"},
        {"", "utilityBar_button_"},
    };
    for (const auto& [label, id] : cases)
        EXPECT_EQ(PWNewItemButton::identifierFor(QString::fromLatin1(label)),
                  QString::fromLatin1(id));
}

} // namespace
