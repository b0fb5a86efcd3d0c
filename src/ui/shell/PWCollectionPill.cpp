#include "ui/shell/PWCollectionPill.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "kit/PWColorSliderBar.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "ui/shell/ShellIcons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace penwick {

namespace {

// The colour row of the pill's menu: the kit's colour slider over the palette, starting at the
// collection's colour (the middle without one). Each move after it appeared sends the colour
// under the thumb; the menu stays open.
class PWColorSliderInMenu final : public QWidget {
public:
    PWColorSliderInMenu(std::function<void(const QString&)> onChangeColor, qreal start)
        : m_fraction(start) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        auto* bar = new PWColorSliderBar(m_fraction, 4, 12);
        bar->setFixedHeight(12);
        layout->addWidget(bar);
        m_notifier = m_fraction.addNotifier([this, onChangeColor = std::move(onChangeColor)] {
            if (onChangeColor) {
                onChangeColor(PWColorSliderBar::hex(m_fraction.value()));
            }
        });
        setObjectName(QStringLiteral("collectionPill_colorSlider"));
    }
    QProperty<qreal>& fraction() { return m_fraction; }

private:
    QProperty<qreal> m_fraction;
    QPropertyNotifier m_notifier;
};

} // namespace

PWCollectionPill::PWCollectionPill(CollectionPillModel model, QWidget* parent)
    : PWControl(parent), m_model(std::move(model)) {
    setIdentifier(m_model.accessibilityIdentifier());
    setAccessibleDescription(m_model.accessibilityHint());
    setSelected(m_model.isActive);
    setFixedHeight(int(m_model.metrics().height));
}

QSize PWCollectionPill::sizeHint() const {
    const QFont font = Tokens::font(12, m_model.isActive ? QFont::DemiBold : QFont::Medium);
    qreal width =
        2 * m_model.horizontalPadding() + QFontMetricsF(font).horizontalAdvance(m_model.label);
    if (m_model.iconAssetName && !m_model.iconAsBackground) {
        width += (m_model.iconRendersAsTemplate ? 12 : 14) + 5;
    }
    if (m_model.iconAsBackground) {
        width += 5 + 1.1 * m_model.metrics().height;
    }
    return {int(std::ceil(std::max(width, m_model.minimumWidth()))), int(m_model.metrics().height)};
}

void PWCollectionPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    const auto metrics = m_model.metrics();
    const qreal scale = m_model.scale();
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);
    const QRectF shape(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_model.fillColor());
    painter.drawRoundedRect(shape, metrics.cornerRadius, metrics.cornerRadius);

    const QColor ink = m_model.textColor();
    qreal x = m_model.horizontalPadding();
    if (m_model.iconAssetName && !m_model.iconAsBackground) {
        const qreal side = m_model.iconRendersAsTemplate ? 12 : 14;
        KitIcons::paint(painter, QRectF(x, (height() - side) / 2, side, side),
                        ShellIcons::resource(*m_model.iconAssetName), ink);
        x += side + 5;
    }
    if (m_model.iconAssetName && m_model.iconAsBackground) {
        const qreal side = 2.1 * metrics.height;
        painter.save();
        painter.setClipRect(shape);
        painter.setOpacity(painter.opacity() * (m_model.isActive ? 0.28 : 0.18));
        KitIcons::paint(
            painter,
            QRectF(width() - side + 0.45 * metrics.height, (height() - side) / 2, side, side),
            ShellIcons::resource(*m_model.iconAssetName), ink);
        painter.restore();
    }
    const QFont font = Tokens::font(12, m_model.isActive ? QFont::DemiBold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(ink);
    qreal right = width() - m_model.horizontalPadding();
    if (m_model.iconAsBackground) {
        right -= 1.1 * metrics.height;
    }
    const QRectF text(x, 0, std::max<qreal>(0, right - x), height());
    painter.drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        QFontMetrics(font).elidedText(m_model.label, Qt::ElideRight, int(text.width())));
    const qreal border = metrics.borderWidth;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Tokens::borderHairline(), border));
    painter.drawRoundedRect(shape.adjusted(border / 2, border / 2, -border / 2, -border / 2),
                            metrics.cornerRadius, metrics.cornerRadius);
    paintFocusRing(painter);
}

void PWCollectionPill::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        showContextMenu();
        event->accept();
        return;
    }
    PWControl::mousePressEvent(event);
}

void PWCollectionPill::onActivated() {
    if (m_model.action) {
        m_model.action();
    }
    PWControl::onActivated();
}

bool PWCollectionPill::showContextMenu(std::optional<QRect> anchor) {
    const QList<CollectionPillModel::MenuItem> items = m_model.menuItems();
    if (items.isEmpty()) {
        return false;
    }
    PWContextMenuPanel& panel = m_panel ? *m_panel : PWContextMenuPanel::shared();
    const QPointer<PWContextMenuPanel> weakPanel(&panel);
    const CollectionPillModel model = m_model;
    panel.show(CollectionPillModel::menuLabel(), anchor, [model, weakPanel, items] {
        QList<QWidget*> rows;
        // Each row closes the menu before its owner's callback runs.
        const auto closing = [weakPanel](std::function<void()> callback) {
            return [weakPanel, callback] {
                if (weakPanel) {
                    weakPanel->close();
                }
                callback();
            };
        };
        for (const auto item : items) {
            switch (item) {
            case CollectionPillModel::MenuItem::colorSlider:
                rows.append(new PWColorSliderInMenu(
                    model.onChangeColor, model.categoryColorHex
                                             ? PWColorSliderBar::fraction(*model.categoryColorHex)
                                             : 0.5));
                break;
            case CollectionPillModel::MenuItem::divider:
                rows.append(new PWPopoverMenuDivider());
                break;
            case CollectionPillModel::MenuItem::rename:
                rows.append(
                    new PWPopoverMenuRow(QStringLiteral("Rename"), closing(model.onRename)));
                break;
            case CollectionPillModel::MenuItem::remove: {
                PWPopoverMenuRow::Options destructive;
                destructive.isDestructive = true;
                rows.append(new PWPopoverMenuRow(QStringLiteral("Delete"), closing(model.onDelete),
                                                 destructive));
                break;
            }
            }
        }
        return rows;
    });
    return true;
}

} // namespace penwick
