#include "palette/ThemeColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace penwick {

namespace {

bool isAlphanumeric(char32_t cp) {
    return QChar::isLetterOrNumber(cp) || QChar::isMark(cp);
}

int hexDigit(char32_t u) {
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

QColor fromHexWithOpacity(const char* hex, double percent) {
    QColor color = colorFromHex(QString::fromLatin1(hex));
    color.setAlphaF(static_cast<float>(color.alphaF() * percent / 100.0));
    return color;
}

QPalette appPalette() {
    return QGuiApplication::palette();
}

} // namespace

QColor colorFromHex(QStringView text) {
    // Whole code points, so the length counts characters, not UTF-16 units.
    const QList<uint> all = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = all.size();
    while (begin < end && !isAlphanumeric(all[begin])) {
        ++begin;
    }
    while (end > begin && !isAlphanumeric(all[end - 1])) {
        --end;
    }

    qsizetype pos = begin;
    if (end - begin > 2 && all[begin] == u'0' &&
        (all[begin + 1] == u'x' || all[begin + 1] == u'X') && hexDigit(all[begin + 2]) >= 0) {
        pos += 2;
    }
    quint64 value = 0;
    for (; pos < end; ++pos) {
        const int digit = hexDigit(all[pos]);
        if (digit < 0) {
            break;
        }
        value = (value << 4) | static_cast<quint64>(digit);
    }

    const qsizetype length = end - begin;
    int alpha = 255;
    int red = 0;
    int green = 0;
    int blue = 0;
    if (length == 8 || length == 6) {
        if (length == 8) {
            alpha = static_cast<int>((value >> 24) & 0xFF);
        }
        red = static_cast<int>((value >> 16) & 0xFF);
        green = static_cast<int>((value >> 8) & 0xFF);
        blue = static_cast<int>(value & 0xFF);
    }
    return QColor::fromRgb(red, green, blue, alpha);
}

std::array<QColor, 2> authBackgroundColors(ColorScheme scheme) {
    if (scheme == ColorScheme::dark) {
        return {colorFromHex(u"1A2332"), colorFromHex(u"1C1C1E")};
    }
    return {colorFromHex(u"F2EDE7"), colorFromHex(u"EBE5DF")};
}

const std::array<QString, 8>& styleAccentHexes() {
    static const std::array<QString, 8> hexes = {
        QStringLiteral("7B68EE"), QStringLiteral("2ECC71"), QStringLiteral("3498DB"),
        QStringLiteral("E74C3C"), QStringLiteral("F39C12"), QStringLiteral("9B59B6"),
        QStringLiteral("1ABC9C"), QStringLiteral("E91E63")};
    return hexes;
}

const std::array<QColor, 8>& styleAccentColors() {
    static const std::array<QColor, 8> colors = [] {
        std::array<QColor, 8> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = colorFromHex(styleAccentHexes()[i]);
        }
        return out;
    }();
    return colors;
}

std::size_t styleAccentIndex(QStringView seed) {
    quint64 h = 5381;
    for (const char byte : seed.toUtf8()) {
        h = h * 33 + static_cast<unsigned char>(byte);
    }
    return static_cast<std::size_t>(h % styleAccentHexes().size());
}

namespace Palette {

QColor systemPrimary() {
    return appPalette().color(QPalette::WindowText);
}
QColor systemSecondary() {
    return appPalette().color(QPalette::PlaceholderText);
}
QColor systemTertiaryLabel() {
    return appPalette().color(QPalette::Disabled, QPalette::WindowText);
}
QColor systemAccent() {
    return appPalette().color(QPalette::Highlight);
}
QColor systemRed() {
    return colorFromHex(u"FF3B30");
}
QColor systemGreen() {
    return colorFromHex(u"34C759");
}
QColor windowBackground() {
    return appPalette().color(QPalette::Window);
}
QColor controlBackground() {
    return appPalette().color(QPalette::Base);
}
QColor separator() {
    return appPalette().color(QPalette::Mid);
}

// Function-local statics give the once-only, lock-free-after-first-use initialisation.
#define PENWICK_NAMED_COLOR(name, hex, percent)                                                    \
    const QColor& name() {                                                                         \
        static const QColor color = fromHexWithOpacity(hex, percent);                              \
        return color;                                                                              \
    }

PENWICK_NAMED_COLOR(textPrimary, "1D1D1F", 100)
PENWICK_NAMED_COLOR(textEmphasis, "1A1A1A", 100)
PENWICK_NAMED_COLOR(textSecondary, "6E6E73", 100)
PENWICK_NAMED_COLOR(textSecondaryDark, "3C3C43", 100)
PENWICK_NAMED_COLOR(editorMetaText, "3C3C43", 100)
PENWICK_NAMED_COLOR(textTertiary, "AEAEB2", 100)
PENWICK_NAMED_COLOR(textMuted, "9CA0A8", 100)
PENWICK_NAMED_COLOR(textHint, "8C8C8C", 100)
PENWICK_NAMED_COLOR(textSlate, "5F6A7D", 100)
PENWICK_NAMED_COLOR(textGraphite, "515151", 100)
PENWICK_NAMED_COLOR(controlForeground, "6B6F76", 100)
PENWICK_NAMED_COLOR(iconDark, "38393D", 100)
PENWICK_NAMED_COLOR(helperCardCaption, "6D6D6D", 100)
PENWICK_NAMED_COLOR(rewriteCaption, "6D6D6D", 100)
PENWICK_NAMED_COLOR(rewriteDark, "2C2C2E", 100)
PENWICK_NAMED_COLOR(surface, "FFFFFF", 100)
PENWICK_NAMED_COLOR(surfaceMuted, "F0F0F0", 100)
PENWICK_NAMED_COLOR(panelFill, "F0F0F0", 100)
PENWICK_NAMED_COLOR(surfaceSecondary, "F2F3F5", 100)
PENWICK_NAMED_COLOR(surfaceTertiary, "F5F5F7", 100)
PENWICK_NAMED_COLOR(surfaceAlt, "F7F7F9", 100)
PENWICK_NAMED_COLOR(toolbarBackground, "FAFAFA", 100)
PENWICK_NAMED_COLOR(profileFill, "ECEDF0", 100)
PENWICK_NAMED_COLOR(border, "E5E5EA", 100)
PENWICK_NAMED_COLOR(borderStrong, "DDDDE1", 100)
PENWICK_NAMED_COLOR(divider, "E5E5EA", 100)
PENWICK_NAMED_COLOR(hairline, "EBEBED", 100)
PENWICK_NAMED_COLOR(checkboxBorder, "C7C7CC", 100)
PENWICK_NAMED_COLOR(shadowSoft, "000000", 7)
PENWICK_NAMED_COLOR(accent, "007AFF", 100)
PENWICK_NAMED_COLOR(selectionFill, "007AFF", 100)
PENWICK_NAMED_COLOR(selectionBorder, "007AFF", 100)
PENWICK_NAMED_COLOR(accentDeep, "0062D1", 100)
PENWICK_NAMED_COLOR(accentTint, "E8F0FE", 100)
PENWICK_NAMED_COLOR(textSelection, "B3D4FC", 100)
PENWICK_NAMED_COLOR(aiPurple, "8B5CF6", 100)
PENWICK_NAMED_COLOR(indigo, "6366F1", 100)
PENWICK_NAMED_COLOR(indigoDeep, "4338CA", 100)
PENWICK_NAMED_COLOR(destructive, "FF3B30", 100)
PENWICK_NAMED_COLOR(destructiveBackground, "FFF0F0", 100)
PENWICK_NAMED_COLOR(destructiveBorder, "FFD0D0", 100)
PENWICK_NAMED_COLOR(success, "34C759", 100)
PENWICK_NAMED_COLOR(successDeep, "1B7A34", 100)
PENWICK_NAMED_COLOR(warning, "FF9500", 100)
PENWICK_NAMED_COLOR(accentYellow, "FFC201", 100)
PENWICK_NAMED_COLOR(favoriteStar, "F59E0B", 100)
PENWICK_NAMED_COLOR(amberText, "D97706", 70)
PENWICK_NAMED_COLOR(amberBackground, "FEF3C7", 70)
PENWICK_NAMED_COLOR(translateGold, "C9963A", 100)
PENWICK_NAMED_COLOR(authSurface, "FFFFFF", 100)
PENWICK_NAMED_COLOR(authFieldBorder, "E5E5EA", 100)
PENWICK_NAMED_COLOR(authErrorBackground, "FFF0EF", 100)
PENWICK_NAMED_COLOR(authNoticeBackground, "FFF8E1", 100)
PENWICK_NAMED_COLOR(authSuccessBackground, "D4EDDA", 100)
PENWICK_NAMED_COLOR(successBackground, "E6F7EE", 100)
PENWICK_NAMED_COLOR(successIndicatorRing, "E8F5E9", 100)
PENWICK_NAMED_COLOR(authDarkBackground, "1C1C1E", 100)
PENWICK_NAMED_COLOR(authInk, "1A1A1A", 100)
PENWICK_NAMED_COLOR(invitationGradientTop, "1A1A1A", 100)
PENWICK_NAMED_COLOR(invitationGradientBottom, "242428", 100)
PENWICK_NAMED_COLOR(categoryCardBorder, "E2E4E8", 100)
PENWICK_NAMED_COLOR(categoryCardTitle, "1E293B", 100)
PENWICK_NAMED_COLOR(categoryCardSubtitle, "94A3B8", 100)
PENWICK_NAMED_COLOR(categoryCardIcon, "CBD5E1", 100)
PENWICK_NAMED_COLOR(helperSearchHint, "B0B0B8", 100)
PENWICK_NAMED_COLOR(showcaseShadow, "000000", 20)
const QColor& showcaseCardBackground() {
    return surface();
}
const QColor& showcaseTitle() {
    return textEmphasis();
}
const QColor& showcaseSubtitle() {
    return textSecondary();
}
const QColor& showcaseDot() {
    return textEmphasis();
}
const QColor& showcaseAccent() {
    return iconDark();
}
PENWICK_NAMED_COLOR(showcaseAccentHighlight, "FFFFFF", 100)
PENWICK_NAMED_COLOR(helperCardSelectedBorder, "007AFF", 100)
PENWICK_NAMED_COLOR(helperCardSelectedFill, "007AFF", 12.5)
PENWICK_NAMED_COLOR(helperCardBorder, "DDDDE1", 100)
PENWICK_NAMED_COLOR(helperCardShadow, "000000", 7)
PENWICK_NAMED_COLOR(searchFieldIcon, "9CA0A8", 100)
PENWICK_NAMED_COLOR(stylesGradientTop, "8B5CF6", 100)
PENWICK_NAMED_COLOR(stylesGradientBottom, "6D28D9", 100)
const QColor& playbookGradientTop() {
    return indigo();
}
const QColor& playbookGradientBottom() {
    return indigoDeep();
}
PENWICK_NAMED_COLOR(playbookShadow, "4338CA", 25)
PENWICK_NAMED_COLOR(suggestionBackground, "FFFFFF", 100)
PENWICK_NAMED_COLOR(suggestionBorder, "D1D1D6", 100)
PENWICK_NAMED_COLOR(suggestionDivider, "E5E5EA", 50)
PENWICK_NAMED_COLOR(suggestionSelectedFill, "007AFF", 10)
PENWICK_NAMED_COLOR(suggestionTitle, "1D1D1F", 100)
PENWICK_NAMED_COLOR(suggestionSecondary, "86868B", 100)
PENWICK_NAMED_COLOR(suggestionHint, "AEAEB2", 100)
PENWICK_NAMED_COLOR(suggestionAccent, "007AFF", 100)
PENWICK_NAMED_COLOR(suggestionShadow, "000000", 12)
PENWICK_NAMED_COLOR(helperToolTranslateIcon, "007AFF", 100)
PENWICK_NAMED_COLOR(helperToolTranslateTile, "007AFF", 9.4)
PENWICK_NAMED_COLOR(helperToolFixGrammarIcon, "10B981", 100)
PENWICK_NAMED_COLOR(helperToolFixGrammarTile, "10B981", 10)
const QColor& helperToolDraftReplyIcon() {
    return aiPurple();
}
PENWICK_NAMED_COLOR(helperToolDraftReplyTile, "8B5CF6", 10)
PENWICK_NAMED_COLOR(helperToolPolishIcon, "7C3AED", 100)
PENWICK_NAMED_COLOR(helperToolPolishTile, "7C3AED", 10)
PENWICK_NAMED_COLOR(helperToolSaveAsTemplateIcon, "B8860B", 100)
PENWICK_NAMED_COLOR(helperToolSaveAsTemplateTile, "FEF3C7", 100)

#undef PENWICK_NAMED_COLOR

} // namespace Palette

} // namespace penwick
