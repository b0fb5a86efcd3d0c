#pragma once

#include <QColor>
#include <QFont>

// The design kit's tokens: the named colours every kit control draws with, the shared metrics and
// opacities, and the one way the kit makes a font. Style structs take their defaults from here;
// controls never name a colour or a size of their own.
//
// Colours are fixed sRGB values that do not follow the desktop's light or dark appearance. Most
// are the application palette's own (palette/ThemeColors.h); the few the palette lacks are
// defined here. Sizes are in device-independent pixels, one pixel per point of the design.

namespace penwick::Tokens {

// Colours, named by role. The hex value each one stands for is given beside it, since designs
// name colours by value.
const QColor& white();             // FFFFFF
const QColor& accent();            // 007AFF, also the focus ring and the selection mark
const QColor& textPrimary();       // 1D1D1F
const QColor& textEmphasis();      // 1A1A1A, headlines
const QColor& textSecondary();     // 6E6E73
const QColor& textSecondaryDark(); // 3C3C43
const QColor& iconMuted();         // 6B6F76, muted text and icons
const QColor& textMuted();         // 9CA0A8
const QColor& textFaint();         // AEAEB2, faint text and icons
const QColor& borderHairline();    // DDDDE1, hairline borders of controls
const QColor& divider();           // E5E5EA, dividers and light borders
const QColor& rowFill();           // EBEBED, hover and active row fill
const QColor& fieldFill();         // FAFAFA, text fields
const QColor& controlFill();       // F2F3F5, light control fill
const QColor& sidebarFill();       // F7F7F9
const QColor& darkFill();          // 38393D, dark controls and dark selection
const QColor& destructive();       // FF3B30
const QColor& orange();            // FF9500
const QColor& amber();             // F59E0B, section icons, favourites
const QColor& amberDeep();         // D97706
const QColor& amberPale();         // FEF3C7
const QColor& amberSoft();         // F5A623
const QColor& aiPurple();          // 8B5CF6
const QColor& success();           // 34C759
const QColor& successFill();       // E8F5E9
const QColor& indigo();            // 6366F1
const QColor& indigoDeep();        // 4338CA
const QColor& shadow();            // black at 20 %

// `color` with its opacity multiplied by `opacity` (0...1).
QColor withOpacity(const QColor& color, qreal opacity);

// Opacities of a control's content in its states. Designs give no hover look and only the plain
// button's pressed feedback, so pressed content is drawn at pressedOpacity; a disabled control
// at disabledOpacity.
inline constexpr qreal pressedOpacity = 0.55;
inline constexpr qreal disabledOpacity = 0.4;
// The selected row's tint: the accent at this opacity over white.
inline constexpr qreal selectedRowTintOpacity = 0.08;

// The keyboard focus ring: a line of this width in the accent colour, drawn on the control's own
// shape just inside its edge.
inline constexpr qreal focusRingWidth = 2;
// Every border of the kit is one hairline wide.
inline constexpr qreal hairlineWidth = 1;

// The kit's font: the application font's family at `pixelSize` and `weight`, optionally with
// `tracking` extra pixels between letters. Designs give sizes in points of a 72 dpi screen, which
// are pixels here.
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal, qreal tracking = 0);

} // namespace penwick::Tokens
