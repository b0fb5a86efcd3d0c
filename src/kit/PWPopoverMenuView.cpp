#include "kit/PWPopoverMenuView.h"

#include "kit/KitPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace penwick {

namespace {
QVBoxLayout* stack(QWidget* owner, const QList<QWidget*>& content, qreal padding) {
    auto* layout = new QVBoxLayout(owner);
    const int margin = int(std::lround(padding));
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    for (QWidget* item : content) {
        if (item)
            layout->addWidget(item);
    }
    return layout;
}
} // namespace

PWPopoverMenuView::PWPopoverMenuView(const QString& menuLabel, const QList<QWidget*>& content,
                                     const PopoverMenuStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style), m_menuLabel(menuLabel) {
    setClickable(false);
    setAccessibleRole(QAccessible::Grouping);
    setIdentifier(identifier());
    setAccessibleName(menuLabel);
    stack(this, content, style.padding);
    // Never narrower than its widest row: rows are not shortened.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

const PopoverMenuStyle& PWPopoverMenuView::defaultStyle() {
    static const PopoverMenuStyle style;
    return style;
}

QSize PWPopoverMenuView::sizeHint() const {
    QSize hint = PWControl::sizeHint();
    hint.setWidth(std::max(hint.width(), int(std::lround(m_style.minimumWidth))));
    return hint;
}

QSize PWPopoverMenuView::minimumSizeHint() const {
    return sizeHint();
}

void PWPopoverMenuView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    KitPainter::fillRoundedRect(painter, bounds, m_style.cornerRadius, m_style.fill);
    KitPainter::strokeRoundedRectInside(painter, bounds, m_style.cornerRadius, m_style.border,
                                        m_style.borderWidth);
}

PWPopoverMenuSectionLabel::PWPopoverMenuSectionLabel(const QString& title,
                                                     const PopoverMenuSectionLabelStyle& style,
                                                     QWidget* parent)
    : PWControl(parent), m_style(style), m_title(title) {
    setClickable(false);
    setAccessibleRole(QAccessible::Heading);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

const PopoverMenuSectionLabelStyle& PWPopoverMenuSectionLabel::defaultStyle() {
    static const PopoverMenuSectionLabelStyle style;
    return style;
}

QSize PWPopoverMenuSectionLabel::sizeHint() const {
    const QFontMetricsF metrics(m_style.text.font());
    return QSize(
        int(std::ceil(metrics.horizontalAdvance(displayedText()) + 2 * m_style.paddingHorizontal)),
        int(std::ceil(metrics.height() + 2 * m_style.paddingVertical)));
}

void PWPopoverMenuSectionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(m_style.text.font());
    painter.setPen(m_style.color);
    painter.drawText(
        QRectF(rect()).adjusted(m_style.paddingHorizontal, 0, -m_style.paddingHorizontal, 0),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
}

PWPopoverMenuDivider::PWPopoverMenuDivider(const PopoverMenuDividerStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style) {
    setClickable(false);
    setAccessibleRole(QAccessible::Separator);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

const PopoverMenuDividerStyle& PWPopoverMenuDivider::defaultStyle() {
    static const PopoverMenuDividerStyle style;
    return style;
}

QSize PWPopoverMenuDivider::sizeHint() const {
    return QSize(int(std::ceil(2 * m_style.paddingHorizontal)),
                 int(std::ceil(m_style.thickness + 2 * m_style.paddingVertical)));
}

void PWPopoverMenuDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(m_style.paddingHorizontal, m_style.paddingVertical,
                            width() - 2 * m_style.paddingHorizontal, m_style.thickness),
                     m_style.color);
}

PWPopoverMenuScroll::PWPopoverMenuScroll(int visibleRows, const QList<QWidget*>& content,
                                         const PopoverMenuScrollStyle& style, QWidget* parent)
    : QScrollArea(parent), m_style(style), m_visibleRows(std::max(0, visibleRows)) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    stack(body, content, 0);
    setWidget(body);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

const PopoverMenuScrollStyle& PWPopoverMenuScroll::defaultStyle() {
    static const PopoverMenuScrollStyle style;
    return style;
}

int PWPopoverMenuScroll::maximumBodyHeight() const {
    return int(std::lround(m_visibleRows * m_style.rowHeight));
}

QSize PWPopoverMenuScroll::sizeHint() const {
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    const int height = std::min(content.height(), maximumBodyHeight());
    int width = content.width();
    if (content.height() > maximumBodyHeight())
        width += verticalScrollBar()->sizeHint().width();
    return QSize(width, height);
}

QSize PWPopoverMenuScroll::minimumSizeHint() const {
    return QSize(sizeHint().width(), 0);
}

} // namespace penwick
