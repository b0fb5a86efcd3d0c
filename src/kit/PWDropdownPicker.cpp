#include "kit/PWDropdownPicker.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace penwick {

PWDropdownPicker::PWDropdownPicker(QVariantList options, QVariant selection, Label label,
                                   const QString& placeholder, const DropdownPickerStyle& style,
                                   QWidget* parent)
    : PWMenuButton(parent), m_style(style), m_options(std::move(options)),
      m_selection(std::move(selection)), m_label(std::move(label)), m_placeholder(placeholder) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

const DropdownPickerStyle& PWDropdownPicker::defaultStyle() {
    static const DropdownPickerStyle style;
    return style;
}

void PWDropdownPicker::setSelection(const QVariant& selection) {
    if (m_selection == selection)
        return;
    m_selection = selection;
    updateGeometry();
    update();
    emit selectionChanged(m_selection);
}

QString PWDropdownPicker::currentText() const {
    return m_label ? m_label(m_selection) : m_selection.toString();
}

void PWDropdownPicker::select(const QVariant& option) {
    menuPanel().close();
    setSelection(option);
    emit picked(option);
}

QString PWDropdownPicker::menuLabel() const {
    return tr("Select option");
}

MenuContent PWDropdownPicker::menuContent() {
    return [picker = QPointer<PWDropdownPicker>(this)]() -> QList<QWidget*> {
        QList<QWidget*> rows;
        if (!picker)
            return rows;
        for (const QVariant& option : picker->m_options) {
            PWPopoverMenuRow::Options look;
            look.isSelected = option == picker->m_selection;
            const QString text = picker->m_label ? picker->m_label(option) : option.toString();
            rows.append(new PWPopoverMenuRow(
                text,
                [picker, option] {
                    if (picker)
                        picker->select(option);
                },
                look));
        }
        return {new PWPopoverMenuScroll(visibleRows, rows)};
    };
}

QSize PWDropdownPicker::sizeHint() const {
    const QFontMetricsF metrics(m_style.text.font());
    const qreal width = 2 * m_style.paddingHorizontal + metrics.horizontalAdvance(currentText()) +
                        m_style.spacing + m_style.chevron.size;
    const qreal height = std::max(m_style.minimumHeight, std::ceil(metrics.height()));
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize PWDropdownPicker::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return QSize(
        int(std::ceil(2 * m_style.paddingHorizontal + m_style.spacing + m_style.chevron.size)),
        hint.height());
}

void PWDropdownPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    KitPainter::fillRoundedRect(painter, bounds, m_style.cornerRadius, m_style.fill);
    KitPainter::strokeRoundedRectInside(painter, bounds, m_style.cornerRadius, m_style.border,
                                        Tokens::hairlineWidth);
    painter.save();
    painter.setOpacity(contentOpacity());
    const qreal chevron = m_style.chevron.size;
    const qreal chevronX = bounds.width() - m_style.paddingHorizontal - chevron;
    const qreal x = m_style.paddingHorizontal;
    const qreal textWidth = std::max(0.0, chevronX - m_style.spacing - x);
    const QFont font = m_style.text.font();
    painter.setFont(font);
    painter.setPen(m_style.textColor);
    const QString shown =
        QFontMetricsF(font).elidedText(currentText(), Qt::ElideRight, textWidth + 0.5);
    painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    KitIcons::paintNamed(painter,
                         QRectF(chevronX, (bounds.height() - chevron) / 2, chevron, chevron),
                         m_style.chevron.name, m_style.chevron.color, m_style.chevron.weight);
    painter.restore();
    paintFocusRing(painter);
}

} // namespace penwick
