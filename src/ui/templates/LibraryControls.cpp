#include "ui/templates/LibraryControls.h"

#include "ui/design/DesignTokens.h"
#include "ui/design/KitIcons.h"
#include "ui/design/KitPainter.h"
#include "ui/templates/CollectionPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace penwick {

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
    default:
        return Tokens::font(13, QFont::Medium);
    }
}

QSize LibraryButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal icon = m_icon.isEmpty() ? 0 : 14 + 6;
    const qreal padH = m_look == Look::plain ? 10 : (m_look == Look::filled ? 12 : 14);
    const qreal height = m_look == Look::plain || m_look == Look::filled ? 26 : 31;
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
    case Look::primary:
        KitPainter::fillRoundedRect(painter, box, 8, Tokens::darkFill());
        break;
    case Look::outlined:
        KitPainter::fillRoundedRect(painter, box, 8, Tokens::white());
        KitPainter::strokeRoundedRectInside(painter, box, 8, Tokens::borderHairline(), 1);
        text = Tokens::textPrimary();
        break;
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

// ---- PaletteSlider
// ---------------------------------------------------------------------------------

PaletteSlider::PaletteSlider(qreal barHeight, qreal thumbSize, QWidget* parent)
    : PWControl(parent), m_barHeight(barHeight), m_thumbSize(thumbSize) {
    setAccessibleRole(QAccessible::Slider);
    setAccessibleName(QStringLiteral("Colour"));
    setFixedHeight(int(std::max(barHeight, thumbSize)));
}

void PaletteSlider::setFraction(qreal fraction) {
    fraction = std::clamp<qreal>(fraction, 0, 1);
    if (m_fraction != fraction) {
        m_fraction = fraction;
        update();
        Q_EMIT fractionChanged(fraction);
    }
}

QSize PaletteSlider::sizeHint() const {
    return QSize(160, int(std::max(m_barHeight, m_thumbSize)));
}

void PaletteSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    QLinearGradient gradient(0, 0, w, 0);
    const CollectionPalette::Stop* stops = CollectionPalette::stops();
    for (int i = 0; i < CollectionPalette::stopCount; ++i) {
        gradient.setColorAt(i / 6.0, QColor::fromRgb(QRgb(0xFF000000u | stops[i].rgb)));
    }
    const QRectF bar(0, (h - m_barHeight) / 2, w, m_barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(bar, m_barHeight / 2, m_barHeight / 2);
    const qreal travel = std::max<qreal>(w - m_thumbSize, 0);
    const qreal x = std::clamp(m_fraction * travel, 0.0, travel);
    const QRectF thumb(x, (h - m_thumbSize) / 2, m_thumbSize, m_thumbSize);
    painter.setBrush(CollectionPalette::color(m_fraction));
    painter.setPen(QPen(Tokens::white(), 2));
    painter.drawEllipse(thumb.adjusted(1, 1, -1, -1));
}

void PaletteSlider::setFromX(qreal x) {
    if (width() > 0) {
        setFraction(std::clamp<qreal>(x, 0, width()) / width());
    }
}

void PaletteSlider::mousePressEvent(QMouseEvent* event) {
    setFromX(event->position().x());
}

void PaletteSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        setFromX(event->position().x());
    }
}

// ---- SelectionBar
// ----------------------------------------------------------------------------------

SelectionBar::SelectionBar(const QString& identifierPrefix, QWidget* parent)
    : QWidget(parent), m_prefix(identifierPrefix) {
    setObjectName(identifierPrefix + QStringLiteral("_selectionToolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 24, 8);
    row->setSpacing(8);
    setFixedHeight(46);
}

void SelectionBar::setContent(int selectedCount, bool allSelected,
                              std::vector<SelectionActionItem> actions,
                              std::function<void()> onSelectAll,
                              std::function<void()> onDeselectAll, std::function<void()> onDone) {
    m_actions = std::move(actions);
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* toggle = new LibraryButton(
        allSelected ? QStringLiteral("Deselect all") : QStringLiteral("Select all"),
        LibraryButton::Look::plain, allSelected ? onDeselectAll : onSelectAll, this);
    toggle->setObjectName(QStringLiteral("selection_button_selectAll"));
    auto* count = new QLabel(QStringLiteral("%1 selected").arg(selectedCount), this);
    count->setObjectName(QStringLiteral("selection_count"));
    count->setFont(Tokens::font(12, QFont::Medium));
    row->addWidget(count);
    row->addWidget(toggle);
    row->addStretch(1);
    for (const SelectionActionItem& action : m_actions) {
        auto* button =
            new LibraryButton(action.label, LibraryButton::Look::plain, action.handler, this);
        button->setIcon(action.icon);
        button->setObjectName(QStringLiteral("selection_button_") + action.label.toLower());
        button->setEnabled(action.isEnabled && selectedCount > 0);
        row->addWidget(button);
    }
    auto* done =
        new LibraryButton(QStringLiteral("Done"), LibraryButton::Look::primary, onDone, this);
    done->setObjectName(QStringLiteral("selection_button_done"));
    row->addWidget(done);
}

void SelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitPainter::fillRoundedRect(painter, QRectF(rect()).adjusted(20, 4, -20, -4), 10,
                                Tokens::controlFill());
}

// ---- EmptyStateWidget
// ------------------------------------------------------------------------------

EmptyStateWidget::EmptyStateWidget(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    column->addSpacing(84);
    m_headline = new QLabel(this);
    m_headline->setFont(Tokens::font(16, QFont::DemiBold));
    m_headline->setAlignment(Qt::AlignHCenter);
    m_message = new QLabel(this);
    m_message->setFont(Tokens::font(13));
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, Tokens::textSecondary());
    m_message->setPalette(palette);
    m_cta = new LibraryButton(QString(), LibraryButton::Look::primary, [this] {
        if (m_ctaAction) {
            m_ctaAction();
        }
    });
    m_cta->setObjectName(QStringLiteral("empty_state_cta"));
    column->addWidget(m_headline);
    column->addWidget(m_message);
    column->addWidget(m_cta, 0, Qt::AlignHCenter);
}

void EmptyStateWidget::setContent(const QString& icon, const QString& headline,
                                  const QString& message, const QString& ctaLabel,
                                  std::function<void()> ctaAction) {
    m_icon = icon;
    m_headline->setText(headline);
    m_message->setText(message);
    m_ctaAction = std::move(ctaAction);
    m_cta->setLabel(ctaLabel);
    m_cta->setVisible(!ctaLabel.isEmpty() && m_ctaAction);
    update();
}

void EmptyStateWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, m_headline->geometry().top() - 48);
    QRadialGradient halo(centre, 40);
    halo.setColorAt(0, Tokens::withOpacity(Tokens::amberPale(), 0.7));
    halo.setColorAt(0.5, Tokens::withOpacity(Tokens::amberPale(), 0.35));
    halo.setColorAt(1, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 40, 40);
    KitIcons::paintNamed(painter, QRectF(centre.x() - 14, centre.y() - 14, 28, 28), m_icon,
                         Tokens::withOpacity(Tokens::amberDeep(), 0.7));
}

} // namespace penwick
