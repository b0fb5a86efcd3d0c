#pragma once

#include "kit/DesignTokens.h"

#include <QColor>
#include <QFont>
#include <QPointF>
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

// A drop shadow as designs give it: colour (with its opacity), blur radius and offset.
struct KitShadow {
    QColor color = Tokens::shadow();
    qreal blur = 0;
    QPointF offset;
};

// PWButton: a labelled button in the primary (dark) or secondary (light) look.
struct ButtonStyle {
    KitFont text{12, QFont::DemiBold};
    qreal paddingVertical = 7;
    qreal paddingHorizontal = 14;
    qreal cornerRadius = 8;
    QColor primaryFill = Tokens::darkFill();
    QColor primaryText = Tokens::white();
    QColor secondaryFill = Tokens::white();
    QColor secondaryText = Tokens::textPrimary();
    QColor secondaryBorder = Tokens::borderHairline();
};

struct CloseButtonStyle {
    qreal diameter = 25;
    KitIcon cross{QStringLiteral("xmark"), 11, Tokens::textSecondaryDark(), QFont::Bold};
};

struct BackButtonStyle {
    // The text look: chevron and label side by side.
    KitIcon textChevron{QStringLiteral("Icons/chevron-left"), 16, Tokens::iconMuted()};
    KitFont text{12, QFont::DemiBold};
    QColor textColor = Tokens::iconMuted();
    qreal spacing = 4;
    // The square look: the chevron alone on an outlined tile.
    KitIcon squareChevron{QStringLiteral("Icons/chevron-left"), 13, Tokens::textPrimary()};
    qreal squareSize = 27;
    qreal squareCornerRadius = 8;
    QColor squareFill = Tokens::white();
    QColor squareBorder = Tokens::borderHairline();
};

// The dark creation pill at the end of a utility bar.
struct NewItemButtonStyle {
    KitIcon plus{QStringLiteral("Icons/plus"), 14, Tokens::white()};
    KitFont text{13, QFont::DemiBold};
    QColor textColor = Tokens::white();
    qreal spacing = 6;
    qreal paddingHorizontal = 14;
    qreal height = 31;
    qreal cornerRadius = 8;
    QColor fill = Tokens::darkFill();
};

struct SelectionToolbarStyle {
    qreal spacing = 8;
    qreal paddingHorizontal = 10;
    qreal height = 40;
    qreal cornerRadius = 7;
    QColor fill = Tokens::white();
    QColor border = Tokens::borderHairline();
    qreal outerPaddingVertical = 8;
    qreal outerPaddingHorizontal = 24;
    // The select-all check box and count.
    qreal checkBoxSize = 16;
    qreal checkBoxCornerRadius = 4;
    QColor checkBoxOnFill = Tokens::accent();
    QColor checkBoxOffFill = Tokens::white();
    QColor checkBoxOffBorder = Tokens::borderHairline();
    KitIcon checkmark{QStringLiteral("checkmark"), 9, Tokens::white(), QFont::DemiBold};
    qreal selectAllSpacing = 6;
    KitFont countText{12, QFont::Medium};
    QColor countColor = Tokens::textPrimary();
    // Action buttons and Done.
    qreal actionSpacing = 4;
    qreal actionIconSize = 13;
    KitFont actionText{12, QFont::Medium};
    QColor actionColor = Tokens::textPrimary();
    QColor actionDisabledColor = Tokens::textFaint();
    QColor actionDestructiveColor = Tokens::destructive();
    qreal actionPaddingHorizontal = 8;
    qreal actionPaddingVertical = 4;
    qreal actionCornerRadius = 6;
    QColor doneColor = Tokens::accent();
    // Dividers between actions and before Done.
    qreal dividerWidth = 1;
    qreal dividerHeight = 14;
    qreal dividerCornerRadius = 1;
    QColor dividerColor = Tokens::borderHairline();
};

struct EmptyStateStyle {
    qreal spacing = 16;
    qreal padding = 40;
    qreal illustrationSize = 120;
    qreal iconSize = 48;
    qreal dotDiameter = 10;
    KitFont headline{22, QFont::Bold};
    QColor headlineColor = Tokens::textEmphasis();
    KitFont message{14};
    QColor messageColor = Tokens::textSecondary();
    qreal messageMaximumWidth = 320;
    qreal messageLineSpacing = 7;
    KitFont ctaText{14, QFont::DemiBold};
    QColor ctaTextColor = Tokens::white();
    qreal ctaSpacing = 6;
    qreal ctaPaddingVertical = 12;
    qreal ctaPaddingHorizontal = 24;
    qreal ctaCornerRadius = 10;
    QColor ctaFill = Tokens::accent();
    KitShadow ctaShadow{Tokens::withOpacity(Tokens::accent(), 0.2), 8, {0, 2}};
    KitFont hint{12};
    QColor hintColor = Tokens::textFaint();
};

struct ShowcaseStyle {
    qreal width = 640;
    qreal cornerRadius = 16;
    qreal clipInset = 0.6;
    QColor fill = Tokens::white();
    KitShadow shadow{Tokens::shadow(), 20, {0, 5}};
    qreal bottomPadding = 30;
    qreal mediaHeight = 360;
    qreal mediaBlurPeak = 16;
    qreal textBlurPeak = 15;
    qreal pageBlockTopPadding = 30;
    qreal pageBlockSpacing = 20;
    qreal dotsOffset = 10;
    qreal dotSpacing = 6;
    qreal dotSize = 6;
    qreal activeDotWidth = 25;
    qreal dotsBottomPadding = 5;
    QColor dotColor = Tokens::textEmphasis();
    qreal inactiveDotOpacity = 0.4;
    qreal textSpacing = 6;
    KitFont title{26, QFont::DemiBold};
    QColor titleColor = Tokens::textEmphasis();
    KitFont subtitle{15};
    QColor subtitleColor = Tokens::textSecondary();
    qreal textHorizontalPadding = 40;
    qreal footerTopPadding = 22;
    qreal buttonRowWidth = 300;
    qreal buttonRowSpacing = 10;
    qreal buttonRowTopPadding = 20;
    qreal buttonHeight = 42;
    qreal buttonCornerRadius = 10;
    KitFont buttonText{13, QFont::Medium};
    QColor backText = Tokens::darkFill();
    QColor backFill = Tokens::withOpacity(Tokens::darkFill(), 0.12);
    QColor primaryText = Tokens::white();
    QColor primaryFill = Tokens::darkFill();
    qreal closePadding = 12;
    QColor closeFill = Tokens::rowFill();
    QColor closeIcon = Tokens::textSecondaryDark();
    // The page animation: one curve for the dots, the texts, the zoom and the footer.
    int pageAnimationMs = 500;
    int blurPulseMs = 500;
};

struct ColorSliderStyle {
    QColor thumbBorder = Tokens::white();
    qreal thumbBorderWidth = 2;
    KitShadow thumbShadow{Tokens::shadow(), 2, {0, 1}};
};

struct SpinnerStyle {
    // One turn a second.
    int turnMs = 1000;
};

struct SuccessIndicatorStyle {
    QColor fill = Tokens::successFill();
    QColor stroke = Tokens::success();
    qreal strokeWidth = 1;
    // The check mark's size as a share of the indicator's.
    qreal checkmarkScale = 0.5;
    KitIcon checkmark{QStringLiteral("checkmark"), 0, Tokens::success(), QFont::DemiBold};
};

struct SwitcherStyle {
    qreal spacing = 2;
    qreal itemPaddingVertical = 7;
    qreal itemPaddingHorizontal = 10;
    KitFont text{12, QFont::Medium};
    QFont::Weight selectedWeight = QFont::DemiBold;
    QColor textColor = Tokens::iconMuted();
    QColor selectedTextColor = Tokens::white();
    qreal capsuleCornerRadius = 8;
    QColor capsuleFill = Tokens::darkFill();
    qreal trackPadding = 3;
    qreal trackCornerRadius = 10;
    QColor trackFill = Tokens::white();
    QColor trackBorder = Tokens::divider();
    KitShadow trackShadow{Tokens::withOpacity(Qt::black, 0.063), 3, {0, 1}};
};

struct ToggleStyle {
    qreal width = 36;
    qreal height = 20;
    qreal cornerRadius = 10;
    QColor onFill = Tokens::darkFill();
    QColor offFill = Tokens::divider();
    qreal knobSize = 16;
    qreal knobPadding = 2;
    QColor knobFill = Tokens::white();
    KitShadow knobShadow{Tokens::withOpacity(Qt::black, 0.16), 2, {0, 1}};
    int animationMs = 150;
};

struct AIBadgeStyle {
    qreal spacing = 3;
    KitIcon sparkles{QStringLiteral("sparkles"), 10, Tokens::accent(), QFont::Bold};
    KitFont text{10, QFont::Bold, 0.5};
    QColor gradientStart = Tokens::accent();
    QColor gradientEnd = Tokens::aiPurple();
    qreal paddingVertical = 2;
    qreal paddingHorizontal = 6;
    qreal cornerRadius = 4;
    qreal fillOpacity = 0.094;
    qreal borderOpacity = 0.25;
    qreal borderWidth = 0.5;
};

} // namespace penwick
