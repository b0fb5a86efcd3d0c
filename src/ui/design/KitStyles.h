#pragma once

#include "ui/design/DesignTokens.h"

#include <QColor>
#include <QFont>
#include <QString>

// One plain style struct per kit control. A control takes its style by const reference, keeps a
// copy, and reads every size, colour and font from it when it lays out and paints. Defaults refer
// to the tokens. Icons are named as designs name them: "Icons/<asset>" or a system symbol name
// (KitIcons).

namespace penwick {

// A font as designs give it: size, weight and letter tracking.
struct KitFont {
    qreal size = 13;
    QFont::Weight weight = QFont::Normal;
    qreal tracking = 0;

    QFont font() const { return Tokens::font(size, weight, tracking); }
};

// An icon and the box it is fitted into, in its colour.
struct KitIcon {
    QString name;
    qreal size = 12;
    QColor color = Tokens::textPrimary();
    // Symbols follow a font weight: heavier weights draw heavier lines.
    QFont::Weight weight = QFont::Normal;
};

// The white card every menu is drawn on.
struct PopoverMenuStyle {
    qreal padding = 6;
    qreal minimumWidth = 180;
    qreal cornerRadius = 12;
    QColor fill = Tokens::white();
    QColor border = Tokens::borderHairline();
    qreal borderWidth = Tokens::hairlineWidth;
};

struct PopoverMenuRowStyle {
    qreal paddingVertical = 8;
    qreal paddingHorizontal = 12;
    qreal spacing = 8;
    // Least room between the text and the checkmark: the spacing on both sides of the spacer.
    qreal checkmarkGap = 16;
    qreal cornerRadius = 8;
    // Height of the text line; with the padding a single-line row is 32 high.
    qreal lineHeight = 16;
    qreal dotDiameter = 10;
    qreal iconFrameWidth = 14;
    KitFont text{13};
    QFont::Weight selectedWeight = QFont::Medium;
    QColor textColor = Tokens::textPrimary();
    QColor destructiveColor = Tokens::destructive();
    KitIcon icon{{}, 12, Tokens::textSecondary()};
    KitIcon checkmark{QStringLiteral("checkmark"), 11, Tokens::accent(), QFont::DemiBold};
    QColor selectedFill = Tokens::withOpacity(Tokens::accent(), Tokens::selectedRowTintOpacity);
};

struct PopoverMenuSectionLabelStyle {
    KitFont text{10, QFont::DemiBold, 0.5};
    QColor color = Tokens::textSecondary();
    qreal paddingHorizontal = 12;
    qreal paddingVertical = 6;
};

struct PopoverMenuDividerStyle {
    QColor color = Tokens::divider();
    qreal thickness = 1;
    qreal paddingHorizontal = 4;
    qreal paddingVertical = 2;
};

struct PopoverMenuScrollStyle {
    // The height counted for each visible row.
    qreal rowHeight = 32;
};

struct DropdownPickerStyle {
    KitFont text{13};
    QColor textColor = Tokens::textPrimary();
    KitIcon chevron{QStringLiteral("chevron.down"), 8, Tokens::textSecondary(), QFont::Medium};
    qreal spacing = 4;
    qreal paddingHorizontal = 8;
    qreal minimumHeight = 26;
    qreal cornerRadius = 6;
    QColor fill = Tokens::white();
    QColor border = Tokens::borderHairline();
};

// The square menu buttons (filter and actions).
struct IconButtonStyle {
    qreal size = 30;
    qreal cornerRadius = 7;
    KitIcon icon{{}, 13, Tokens::textPrimary()};
    QColor fill = Tokens::white();
    QColor border = Tokens::borderHairline();
};

struct SortButtonStyle {
    KitIcon arrows{QStringLiteral("Icons/arrow-up-down"), 13, Tokens::iconMuted()};
    KitFont text{12, QFont::Medium};
    QColor textColor = Tokens::textPrimary();
    KitIcon chevron{QStringLiteral("Icons/chevron-down"), 10, Tokens::textFaint()};
    qreal spacing = 6;
    qreal paddingHorizontal = 10;
    qreal height = 30;
    qreal cornerRadius = 7;
    QColor fill = Tokens::white();
    QColor border = Tokens::borderHairline();
};

struct SearchFieldStyle {
    qreal spacing = 8;
    qreal paddingHorizontal = 12;
    qreal cornerRadius = 8;
    QColor fill = Tokens::fieldFill();
    QColor border = Tokens::borderHairline();
    KitIcon magnifier{QStringLiteral("Icons/search"), 14, Tokens::iconMuted()};
    KitFont text{13};
    QColor textColor = Tokens::textPrimary();
    QColor placeholderColor = Tokens::iconMuted();
    KitIcon clear{QStringLiteral("Icons/lucide-x"), 12, Tokens::textFaint()};
    KitFont badgeText{10, QFont::Medium};
    QColor badgeTextColor = Tokens::iconMuted();
    qreal badgePaddingHorizontal = 6;
    qreal badgeHeight = 20;
    qreal badgeCornerRadius = 4;
    QColor badgeFill = Tokens::white();
    QColor badgeBorder = Tokens::borderHairline();
};

// The section heading of lists; the sizes and paddings are the label's own fields.
struct SectionLabelStyle {
    qreal spacing = 5;
    QColor iconColor = Tokens::amber();
    QFont::Weight titleWeight = QFont::Medium;
    qreal titleTracking = 0.3;
    QColor titleColor = Tokens::textMuted();
};

struct ShortcutRecorderStyle {
    qreal height = 26;
    qreal minimumWidth = 120;
    qreal paddingHorizontal = 8;
    qreal cornerRadius = 6;
    QColor fill = Tokens::white();
    QColor border = Tokens::borderHairline();
    KitFont text{13};
    QColor textColor = Tokens::textPrimary();
    QColor placeholderColor = Tokens::textFaint();
};

struct UtilityBarStyle {
    qreal spacing = 12;
    qreal height = 31;
    qreal searchMinimumWidth = 180;
    qreal searchMaximumWidth = 300;
};

} // namespace penwick
