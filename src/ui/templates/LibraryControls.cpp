#include "ui/templates/LibraryControls.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "kit/KitPainter.h"
#include "kit/PWSpinnerView.h"
#include "ui/templates/TemplateGridModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace penwick {

QWidget* openDeleteConfirmation(QWidget* parent, const DeleteConfirmation& ask,
                                std::function<void()> onDelete, std::function<void()> onCancel) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, ask.title, ask.message, QMessageBox::Cancel, parent);
    QPushButton* remove = box->addButton(ask.confirmLabel, QMessageBox::DestructiveRole);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, remove, onDelete = std::move(onDelete), onCancel = std::move(onCancel)] {
                         if (box->clickedButton() == remove) {
                             if (onDelete)
                                 onDelete();
                         } else if (onCancel) {
                             onCancel();
                         }
                     });
    box->open();
    // Shown with the focus on the safe answer, not on the first button of the row.
    box->button(QMessageBox::Cancel)->setFocus(Qt::OtherFocusReason);
    return box;
}

QPainterPath leftCornerStroke(qreal c, qreal i, qreal h) {
    const qreal r = std::max<qreal>(c - i, 0);
    QPainterPath path;
    path.moveTo(c, i);
    // Qt's arcs run counter-clockwise for positive sweeps in its y-down space: from the top
    // (90°) to the left (180°), then from the left to the bottom (270°).
    path.arcTo(QRectF(c - r, c - r, 2 * r, 2 * r), 90, 90);
    path.lineTo(i, h - c);
    path.arcTo(QRectF(c - r, h - c - r, 2 * r, 2 * r), 180, 90);
    return path;
}

// ---- LibraryButton
// ---------------------------------------------------------------------------------

LibraryButton::LibraryButton(const QString& label, Look look, std::function<void()> action,
                             QWidget* parent)
    : PWControl(parent), m_label(label), m_look(look), m_fill(Tokens::darkFill()),
      m_action(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
}

void LibraryButton::setIcon(const QString& icon) {
    m_icon = icon;
    updateGeometry();
    update();
}

void LibraryButton::setFill(const QColor& fill) {
    m_fill = fill;
    update();
}

void LibraryButton::setLabel(const QString& label) {
    if (m_label != label) {
        m_label = label;
        updateGeometry();
        update();
    }
}

QFont LibraryButton::font() const {
    switch (m_look) {
    case Look::plain:
        return Tokens::font(12, QFont::Medium);
    case Look::filled:
        return Tokens::font(12, QFont::DemiBold);
    }
    return Tokens::font(12);
}

QSize LibraryButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal icon = m_icon.isEmpty() ? 0 : 14 + 6;
    const qreal padH = m_look == Look::plain ? 10 : 12;
    const qreal height = 26;
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_label) + icon + 2 * padH)), int(height));
}

qreal LibraryButton::focusRingRadius() const {
    return m_look == Look::filled ? 7 : 8;
}

void LibraryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    const QRectF box(rect());
    QColor text = Tokens::white();
    switch (m_look) {
    case Look::plain:
        text = Tokens::iconMuted();
        break;
    case Look::filled:
        KitPainter::fillRoundedRect(painter, box, 7, m_fill);
        break;
    }
    const QFont f = font();
    const QFontMetricsF metrics(f);
    const qreal iconWidth = m_icon.isEmpty() ? 0 : 14 + 6;
    const qreal content = metrics.horizontalAdvance(m_label) + iconWidth;
    qreal x = (box.width() - content) / 2;
    if (!m_icon.isEmpty()) {
        KitIcons::paintNamed(painter, QRectF(x, (box.height() - 14) / 2, 14, 14), m_icon, text);
        x += iconWidth;
    }
    painter.setFont(f);
    painter.setPen(text);
    painter.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_label);
    painter.setOpacity(1);
    paintFocusRing(painter);
}

void LibraryButton::onActivated() {
    PWControl::onActivated();
    if (m_action) {
        // The action may delete this button (a screen rebuilding itself): run a copy.
        const auto action = m_action;
        action();
    }
}

// ---- SelectionBar
// ----------------------------------------------------------------------------------

SelectionBar::SelectionBar(const QString& identifierPrefix, QWidget* parent) : QWidget(parent) {
    setObjectName(identifierPrefix + QStringLiteral("_selectionToolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 24, 4);
}

void SelectionBar::setContent(int selectedCount, bool allSelected,
                              std::vector<SelectionActionItem> actions,
                              std::function<void()> onSelectAll,
                              std::function<void()> onDeselectAll, std::function<void()> onDone) {
    QList<PWSelectionAction> kitActions;
    for (SelectionActionItem& action : actions) {
        kitActions.append(PWSelectionAction(action.label, action.icon, action.isDestructive,
                                            action.isEnabled, std::move(action.handler)));
    }
    auto* next =
        new PWSelectionToolbarView(selectedCount, allSelected, kitActions, std::move(onSelectAll),
                                   std::move(onDeselectAll), std::move(onDone));
    if (m_toolbar) {
        delete layout()->replaceWidget(m_toolbar, next);
        m_toolbar->hide();
        // A handler of the old bar may be running: delete it once it has returned.
        m_toolbar->deleteLater();
    } else {
        layout()->addWidget(next);
    }
    m_toolbar = next;
}

// ---- EmptyStateSlot
// --------------------------------------------------------------------------------

EmptyStateSlot::EmptyStateSlot(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

void EmptyStateSlot::setContent(PWEmptyStateContent content) {
    auto* next = new PWEmptyStateView(std::move(content));
    if (m_view) {
        delete layout()->replaceWidget(m_view, next);
        m_view->hide();
        m_view->deleteLater();
    } else {
        layout()->addWidget(next);
    }
    m_view = next;
}

// ---- LibraryLoadingView
// ---------------------------------------------------------------------------

QString LibraryLoadingView::text() {
    return QStringLiteral("Loading your templates\u2026");
}

LibraryLoadingView::LibraryLoadingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("templates_loading"));
    setAccessibleName(text());
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    auto* spinner = new PWSpinnerView(Tokens::textSecondary(), 20, 2.5, SpinnerStyle(), this);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = new QLabel(text(), this);
    label->setFont(Tokens::font(13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Tokens::textSecondary());
    label->setPalette(palette);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(2);
}

} // namespace penwick
