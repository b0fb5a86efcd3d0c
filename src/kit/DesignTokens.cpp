#include "kit/DesignTokens.h"

#include "palette/ThemeColors.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace penwick::Tokens {

// Built once on first use, like the palette's colours.
#define PENWICK_OWN_TOKEN(name, hex)                                                               \
    const QColor& name() {                                                                         \
        static const QColor color = colorFromHex(QStringView(hex));                                \
        return color;                                                                              \
    }

const QColor& white() {
    return Palette::surface();
}
const QColor& accent() {
    return Palette::accent();
}
const QColor& textPrimary() {
    return Palette::textPrimary();
}
const QColor& textEmphasis() {
    return Palette::textEmphasis();
}
const QColor& textSecondary() {
    return Palette::textSecondary();
}
const QColor& textSecondaryDark() {
    return Palette::textSecondaryDark();
}
const QColor& iconMuted() {
    return Palette::controlForeground();
}
const QColor& textMuted() {
    return Palette::textMuted();
}
const QColor& textFaint() {
    return Palette::textTertiary();
}
const QColor& borderHairline() {
    return Palette::borderStrong();
}
const QColor& divider() {
    return Palette::divider();
}
const QColor& rowFill() {
    return Palette::hairline();
}
const QColor& fieldFill() {
    return Palette::toolbarBackground();
}
const QColor& controlFill() {
    return Palette::surfaceSecondary();
}
const QColor& sidebarFill() {
    return Palette::surfaceAlt();
}
const QColor& darkFill() {
    return Palette::iconDark();
}
const QColor& destructive() {
    return Palette::destructive();
}
const QColor& orange() {
    return Palette::warning();
}
const QColor& amber() {
    return Palette::favoriteStar();
}
const QColor& aiPurple() {
    return Palette::aiPurple();
}
const QColor& success() {
    return Palette::success();
}
const QColor& successFill() {
    return Palette::successIndicatorRing();
}
const QColor& indigo() {
    return Palette::indigo();
}
const QColor& indigoDeep() {
    return Palette::indigoDeep();
}

// The palette holds these two only at 70 % opacity, and F5A623 not at all.
PENWICK_OWN_TOKEN(amberDeep, u"D97706")
PENWICK_OWN_TOKEN(amberPale, u"FEF3C7")
PENWICK_OWN_TOKEN(amberSoft, u"F5A623")
PENWICK_OWN_TOKEN(shadow, u"33000000")

#undef PENWICK_OWN_TOKEN

QColor withOpacity(const QColor& color, qreal opacity) {
    QColor out = color;
    out.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return out;
}

QFont font(qreal pixelSize, QFont::Weight weight, qreal tracking) {
    QFont out = QGuiApplication::font();
    out.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    out.setWeight(weight);
    if (tracking != 0)
        out.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return out;
}

} // namespace penwick::Tokens
