#pragma once

#include "kit/KitStyles.h"
#include "kit/PWMenuButton.h"

#include <QVariant>
#include <QVariantList>

#include <functional>

namespace penwick {

// A compact dropdown for one value out of a fixed list: a small outlined button with the current
// value's text and a chevron, opening a menu ("Select option") under itself with one row per
// option, the current one marked; at most nine rows show before the list scrolls. Choosing a row
// closes the menu and then sets the selection.
//
// Options are told apart by value (QVariant equality), so the list should hold no duplicates;
// the selection need not be one of them. The selection behaves like a bindable value: an equal
// write notifies nobody. Assistive technologies name the button by its text.
class PWDropdownPicker final : public PWMenuButton {
    Q_OBJECT
public:
    using Label = std::function<QString(const QVariant&)>;

    static constexpr int visibleRows = 9;

    // `placeholder` is kept for the owner; no part of the picker shows it.
    PWDropdownPicker(QVariantList options, QVariant selection, Label label,
                     const QString& placeholder = {},
                     const DropdownPickerStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const DropdownPickerStyle& defaultStyle();

    const QVariantList& options() const { return m_options; }
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);
    const QString& placeholder() const { return m_placeholder; }
    QString currentText() const;

    // What a chosen row does: closes the menu, then writes the option.
    void select(const QVariant& option);

    QString accessibleText() const override { return currentText(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionChanged(const QVariant& selection);
    // A row was chosen, also the one already selected; after selectionChanged.
    void picked(const QVariant& option);

protected:
    QString menuLabel() const override;
    MenuContent menuContent() override;
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return m_style.cornerRadius; }

private:
    const DropdownPickerStyle m_style;
    QVariantList m_options;
    QVariant m_selection;
    Label m_label;
    QString m_placeholder;
};

} // namespace penwick
