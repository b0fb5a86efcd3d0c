#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

// The named palette every screen draws with, and the reading of stored colour text. Colours are
// exchanged as hexadecimal text without a number sign: RRGGBB, or AARRGGBB with the opacity first.

namespace penwick {

// Reads colour text the way every stored colour is written. Characters that are neither letters
// nor digits are trimmed from both ends; the hexadecimal number at the start of the rest (an
// optional 0x prefix allowed) gives AARRGGBB when the trimmed text has 8 characters, RRGGBB when
// it has 6, and opaque black otherwise. Never fails.
QColor colorFromHex(QStringView text);

enum class ColorScheme { light, dark };

// The two stops of the account screens' background gradient.
std::array<QColor, 2> authBackgroundColors(ColorScheme scheme);

// The eight accent colours of writing styles, as text and as colours.
const std::array<QString, 8>& styleAccentHexes();
const std::array<QColor, 8>& styleAccentColors();
// A stable index 0-7 into the style accents for a seed text (djb2 over its UTF-8 bytes).
std::size_t styleAccentIndex(QStringView seed);

namespace Palette {

// Adaptive colours of the desktop theme; they follow the light or dark appearance, so they are
// read afresh from the application palette.
QColor systemPrimary();
QColor systemSecondary();
QColor systemTertiaryLabel();
QColor systemAccent();
QColor systemRed();
QColor systemGreen();
QColor windowBackground();
QColor controlBackground();
QColor separator();

// Fixed colours, built once on first use and shared; an alias returns the very same object.
const QColor& textPrimary();
const QColor& textEmphasis();
const QColor& textSecondary();
const QColor& textSecondaryDark();
const QColor& editorMetaText();
const QColor& textTertiary();
const QColor& textMuted();
const QColor& textHint();
const QColor& textSlate();
const QColor& textGraphite();
const QColor& controlForeground();
const QColor& iconDark();
const QColor& helperCardCaption();
const QColor& rewriteCaption();
const QColor& rewriteDark();
const QColor& surface();
const QColor& surfaceMuted();
const QColor& panelFill();
const QColor& surfaceSecondary();
const QColor& surfaceTertiary();
const QColor& surfaceAlt();
const QColor& toolbarBackground();
const QColor& profileFill();
const QColor& border();
const QColor& borderStrong();
const QColor& divider();
const QColor& hairline();
const QColor& checkboxBorder();
const QColor& shadowSoft();
const QColor& accent();
const QColor& selectionFill();
const QColor& selectionBorder();
const QColor& accentDeep();
const QColor& accentTint();
const QColor& textSelection();
const QColor& aiPurple();
const QColor& indigo();
const QColor& indigoDeep();
const QColor& destructive();
const QColor& destructiveBackground();
const QColor& destructiveBorder();
const QColor& success();
const QColor& successDeep();
const QColor& warning();
const QColor& accentYellow();
const QColor& favoriteStar();
const QColor& amberText();
const QColor& amberBackground();
const QColor& translateGold();
const QColor& authSurface();
const QColor& authFieldBorder();
const QColor& authErrorBackground();
const QColor& authNoticeBackground();
const QColor& authSuccessBackground();
const QColor& successBackground();
const QColor& successIndicatorRing();
const QColor& authDarkBackground();
const QColor& authInk();
const QColor& invitationGradientTop();
const QColor& invitationGradientBottom();
const QColor& categoryCardBorder();
const QColor& categoryCardTitle();
const QColor& categoryCardSubtitle();
const QColor& categoryCardIcon();
const QColor& helperSearchHint();
const QColor& showcaseShadow();
const QColor& showcaseCardBackground();
const QColor& showcaseTitle();
const QColor& showcaseSubtitle();
const QColor& showcaseDot();
const QColor& showcaseAccent();
const QColor& showcaseAccentHighlight();
const QColor& helperCardSelectedBorder();
const QColor& helperCardSelectedFill();
const QColor& helperCardBorder();
const QColor& helperCardShadow();
const QColor& searchFieldIcon();
const QColor& stylesGradientTop();
const QColor& stylesGradientBottom();
const QColor& playbookGradientTop();
const QColor& playbookGradientBottom();
const QColor& playbookShadow();
const QColor& suggestionBackground();
const QColor& suggestionBorder();
const QColor& suggestionDivider();
const QColor& suggestionSelectedFill();
const QColor& suggestionTitle();
const QColor& suggestionSecondary();
const QColor& suggestionHint();
const QColor& suggestionAccent();
const QColor& suggestionShadow();
const QColor& helperToolTranslateIcon();
const QColor& helperToolTranslateTile();
const QColor& helperToolFixGrammarIcon();
const QColor& helperToolFixGrammarTile();
const QColor& helperToolDraftReplyIcon();
const QColor& helperToolDraftReplyTile();
const QColor& helperToolPolishIcon();
const QColor& helperToolPolishTile();
const QColor& helperToolSaveAsTemplateIcon();
const QColor& helperToolSaveAsTemplateTile();

} // namespace Palette

} // namespace penwick
