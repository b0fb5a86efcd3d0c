#include "kit/PWPopoverMenuView.h"

#include "kit/KitPainter.h"
#include "kit/PWPopoverMenuRow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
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

QList<PWPopoverMenuRow*> PWPopoverMenuView::rows() const {
    QList<PWPopoverMenuRow*> out;
    for (PWPopoverMenuRow* row : findChildren<PWPopoverMenuRow*>()) {
        if (row->isEnabled() && !row->isHidden() && row->isClickable())
            out.append(row);
    }
    // Top to bottom as drawn, a scrolling body's rows where they lie in it.
    std::stable_sort(out.begin(), out.end(), [this](const QWidget* a, const QWidget* b) {
        return a->mapTo(this, QPoint(0, 0)).y() < b->mapTo(this, QPoint(0, 0)).y();
    });
    return out;
}

void PWPopoverMenuView::setCurrentRow(PWPopoverMenuRow* row) {
    if (row == m_current.data())
        return;
    if (m_current)
        m_current->setKeyboardCurrent(false);
    m_current = row;
    if (!row)
        return;
    for (QWidget* up = row->parentWidget(); up && up != this; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(row, 0, 0);
            break;
        }
    }
    row->setKeyboardCurrent(true);
}

void PWPopoverMenuView::setCurrentToStart() {
    const QList<PWPopoverMenuRow*> all = rows();
    for (PWPopoverMenuRow* row : all) {
        if (row->isSelected()) {
            setCurrentRow(row);
            return;
        }
    }
    setCurrentRow(all.isEmpty() ? nullptr : all.constFirst());
}

void PWPopoverMenuView::moveCurrent(int steps) {
    const QList<PWPopoverMenuRow*> all = rows();
    if (all.isEmpty())
        return;
    const qsizetype at = all.indexOf(m_current.data());
    if (at < 0) {
        setCurrentRow(steps >= 0 ? all.constFirst() : all.constLast());
        return;
    }
    const qsizetype count = all.size();
    setCurrentRow(all.at(((at + steps) % count + count) % count));
}

void PWPopoverMenuView::moveToFirst() {
    const QList<PWPopoverMenuRow*> all = rows();
    setCurrentRow(all.isEmpty() ? nullptr : all.constFirst());
}

void PWPopoverMenuView::moveToLast() {
    const QList<PWPopoverMenuRow*> all = rows();
    setCurrentRow(all.isEmpty() ? nullptr : all.constLast());
}

bool PWPopoverMenuView::moveToPrefix(const QString& prefix) {
    const QList<PWPopoverMenuRow*> all = rows();
    if (prefix.isEmpty() || all.isEmpty())
        return false;
    const qsizetype at = all.indexOf(m_current.data());
    // A prefix longer than one letter is still being typed: the current row may keep it.
    const qsizetype first = at < 0 ? 0 : (prefix.size() > 1 ? at : at + 1);
    for (qsizetype i = 0; i < all.size(); ++i) {
        PWPopoverMenuRow* row = all.at((first + i) % all.size());
        if (row->label().startsWith(prefix, Qt::CaseInsensitive)) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

bool PWPopoverMenuView::activateCurrent() {
    if (!m_current)
        return false;
    m_current->activate();
    return true;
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
