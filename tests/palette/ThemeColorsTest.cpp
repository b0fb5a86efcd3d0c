#include "palette/ThemeColors.h"

#include <gtest/gtest.h>

#include <array>

using namespace penwick;

namespace {
struct Rgba {
    int r, g, b, a;
};
Rgba rgba(const QColor& c) {
    return {c.red(), c.green(), c.blue(), c.alpha()};
}
} // namespace

TEST(ThemeColorsTest, HexTextParsing) {
    struct Case {
        QString text;
        Rgba expected;
    };
    const std::vector<Case> table = {
        {"#1D1D1F", {0x1D, 0x1D, 0x1F, 255}},
        {"1d1d1f", {0x1D, 0x1D, 0x1F, 255}},
        {"  1D1D1F; ", {0x1D, 0x1D, 0x1F, 255}},
        {"80FF0000", {255, 0, 0, 128}},
        {"FFF", {0, 0, 0, 255}},
        {"", {0, 0, 0, 255}},
        {"GG1234", {0, 0, 0, 255}},
        {"0xFF0000", {255, 0, 0, 0}},
        {"FF 00 00", {0, 0, 255, 0}},
        {"#00000000", {0, 0, 0, 0}},
        {QStringLiteral("\u00e9ABCDE"), {0, 0, 0, 255}},
    };
    for (const Case& c : table) {
        const Rgba got = rgba(colorFromHex(c.text));
        EXPECT_EQ(got.r, c.expected.r) << c.text.toStdString();
        EXPECT_EQ(got.g, c.expected.g) << c.text.toStdString();
        EXPECT_EQ(got.b, c.expected.b) << c.text.toStdString();
        EXPECT_EQ(got.a, c.expected.a) << c.text.toStdString();
    }
}

TEST(ThemeColorsTest, StyleAccentIndexIsStable) {
    EXPECT_EQ(styleAccentIndex(u""), 5u);
    EXPECT_EQ(styleAccentHexes()[styleAccentIndex(u"")], "9B59B6");
    EXPECT_EQ(styleAccentIndex(u"abc"), 3u);
    EXPECT_EQ(styleAccentIndex(QStringLiteral("\u00e9")), 1u);
    EXPECT_EQ(styleAccentColors()[3], colorFromHex(u"E74C3C"));
    // Over the UTF-8 bytes (not UTF-16 units or Latin-1), so these stay put across platforms.
    const std::vector<std::pair<QString, std::size_t>> seeds = {
        {QStringLiteral("\U0001F600"), 4u}, {"Formal", 6u}, {"style-42", 1u}, {"B", 7u}};
    for (const auto& [seed, index] : seeds) {
        EXPECT_EQ(styleAccentIndex(seed), index) << seed.toStdString();
    }
    // Styles named "0" to "799" use all eight accents equally.
    std::array<int, 8> uses{};
    for (int i = 0; i < 800; ++i) {
        ++uses.at(styleAccentIndex(QString::number(i)));
    }
    EXPECT_EQ(uses, (std::array<int, 8>{100, 100, 100, 100, 100, 100, 100, 100}));
}

TEST(ThemeColorsTest, PaletteValuesAliasesAndOpacities) {
    EXPECT_EQ(Palette::textPrimary(), colorFromHex(u"1D1D1F"));
    EXPECT_EQ(&Palette::showcaseAccent(), &Palette::iconDark());
    EXPECT_EQ(&Palette::playbookGradientTop(), &Palette::indigo());
    EXPECT_NEAR(Palette::amberText().alphaF(), 0.7, 0.001);
    EXPECT_EQ(Palette::amberText().red(), 0xD9);
    EXPECT_NEAR(Palette::helperCardSelectedFill().alphaF(), 0.125, 0.001);
    EXPECT_EQ(Palette::surface(), QColor(Qt::white));

    const auto dark = authBackgroundColors(ColorScheme::dark);
    const auto light = authBackgroundColors(ColorScheme::light);
    EXPECT_EQ(dark[0], colorFromHex(u"1A2332"));
    EXPECT_EQ(dark[1], colorFromHex(u"1C1C1E"));
    EXPECT_EQ(light[0], colorFromHex(u"F2EDE7"));
}
