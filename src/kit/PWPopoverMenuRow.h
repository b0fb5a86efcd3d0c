#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace penwick {

// What a menu row shows besides its label.
struct PWPopoverMenuRowOptions {
    // An icon shown before the label: a system symbol name or an "Icons/" asset.
    QString icon;
    std::optional<QColor> colorDot;
    bool isSelected = false;
    bool isDestructive = false;
};

// One clickable row of a menu: an optional colour dot, an optional icon, the label (shown as
// given, never shortened: a long label widens the menu), and a checkmark when selected. A
// selected row is tinted and its text medium weight; a destructive row is red and carries the
// hint "Destructive action".
//
// A click runs the dismiss action of the presentation the row is in (none inside the kit's own
// menu panel), then `action`. The row never closes the menu panel itself: actions that should
// close it call PWContextMenuPanel::close().
class PWPopoverMenuRow final : public PWControl {
    Q_OBJECT
public:
    using Options = PWPopoverMenuRowOptions;

    PWPopoverMenuRow(const QString& label, std::function<void()> action, Options options = {},
                     const PopoverMenuRowStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const PopoverMenuRowStyle& defaultStyle();
    // "popoverMenu_row_" followed by the label.
    static QString identifierFor(const QString& label);

    const QString& label() const { return m_label; }
    const Options& options() const { return m_options; }
    bool isDestructive() const { return m_options.isDestructive; }

    // Run before `action` on every activation; set by a presentation that must end first.
    void setDismissAction(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    qreal focusRingRadius() const override { return m_style.cornerRadius; }

private:
    QFont textFont() const;

    const PopoverMenuRowStyle m_style;
    QString m_label;
    std::function<void()> m_action;
    std::function<void()> m_dismiss;
    Options m_options;
};

} // namespace penwick
