#include "ui/styles/StyleCardGrid.h"

#include "kit/DesignTokens.h"
#include "model/Style.h"
#include "styles/StyleCardDisplay.h"
#include "ui/styles/PWMarbleBackground.h"
#include "ui/styles/StyleCardAccessible.h"

#include <QAccessible>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace penwick {

namespace {
constexpr int kColumns = 3;
constexpr int kSpacing = 14;
constexpr int kSide = 28;
constexpr int kTop = 14;
constexpr int kBottom = 20;
} // namespace

StyleCardGrid::StyleCardGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("styles_grid"));
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    installStyleCardAccessibility();
}

int StyleCardGrid::indexOf(const PersistentIdentifier& id) const {
    for (std::size_t i = 0; i < m_styles.size(); ++i) {
        if (m_styles[i]->persistentModelID() == id) {
            return int(i);
        }
    }
    return -1;
}

void StyleCardGrid::setStyles(StyleList styles) {
    m_styles = std::move(styles);
    m_hovered = -1;
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

int StyleCardGrid::heightForWidth(int) const {
    const int rows = int((m_styles.size() + kColumns - 1) / kColumns);
    return kTop + kBottom + rows * CardHeight + std::max(0, rows - 1) * kSpacing;
}

QSize StyleCardGrid::sizeHint() const {
    return {600, heightForWidth(600)};
}

QRect StyleCardGrid::cardRect(int index) const {
    const int usable = std::max(0, width() - 2 * kSide - (kColumns - 1) * kSpacing);
    const int cardWidth = usable / kColumns;
    const int column = index % kColumns;
    const int row = index / kColumns;
    return {kSide + column * (cardWidth + kSpacing), kTop + row * (CardHeight + kSpacing),
            cardWidth, CardHeight};
}

int StyleCardGrid::indexAt(QPoint point) const {
    for (int i = 0; i < int(m_styles.size()); ++i) {
        if (cardRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

std::optional<QImage> StyleCardGrid::decodeFavicon(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header first: an icon that claims to be huge is never decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxFaviconSide || size.height() > MaxFaviconSide) {
        return std::nullopt;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> StyleCardGrid::favicon(const QString& host) const {
    return m_faviconImages.value(host);
}

void StyleCardGrid::requestFavicon(const QString& host) {
    if (!m_favicons || m_faviconRequests.contains(host)) {
        return;
    }
    m_faviconRequests.insert(host);
    const QPointer<StyleCardGrid> self(this);
    auto source = m_favicons;
    spawn([self, source, host]() -> Task<> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await source(host);
        } catch (const std::exception&) {
            bytes.reset();
        }
        if (!self) {
            co_return;
        }
        self->m_faviconImages.insert(host, bytes ? decodeFavicon(*bytes) : std::nullopt);
        self->update();
    });
}

void StyleCardGrid::paintCard(QPainter& painter, const Style& style, QRect area, bool hovered) {
    const StyleCardDisplay display(style);
    painter.save();
    if (hovered) {
        // The hovered card grows by 2 % about its centre.
        const QPointF centre = QRectF(area).center();
        painter.translate(centre);
        painter.scale(1.02, 1.02);
        painter.translate(-centre);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(area), 12, 12);
    // The shadow: a soft, slightly lowered outline under the card.
    for (int i = 1; i <= 4; ++i) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(area).adjusted(-i, -i + 3, i, i + 3), 12 + i, 12 + i);
        painter.fillPath(ring, QColor(0, 0, 0, 3));
    }
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(area.topLeft(), PWMarbleBackground::cardImage(display.seed, area.size(),
                                                                    display.accentColor, 0.08));
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::divider(), 1));
    painter.drawPath(QPainterPath(shape).translated(0, 0));

    const QRect content = area.adjusted(16, 14, -16, -12);
    const QString title = display.name.isEmpty() ? tr("Untitled") : display.name;
    painter.setFont(Tokens::font(15, QFont::Bold));
    painter.setPen(Tokens::textPrimary());
    const QFontMetrics titleMetrics(painter.font());
    painter.drawText(QRect(content.left(), content.top(), content.width(), titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     titleMetrics.elidedText(title, Qt::ElideRight, content.width()));

    const QString count =
        display.sampleCount == 1 ? tr("1 sample") : tr("%1 samples").arg(display.sampleCount);
    painter.setFont(Tokens::font(11, QFont::Medium));
    const QFontMetrics chipMetrics(painter.font());
    const QRectF chip(content.left(), content.top() + titleMetrics.height() + 8,
                      chipMetrics.horizontalAdvance(count) + 14, chipMetrics.height() + 4);
    painter.setPen(QPen(Tokens::divider(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(chip, 4, 4);
    painter.setPen(Tokens::textSecondary());
    painter.drawText(chip, Qt::AlignCenter, count);

    if (display.brandIconAsset || display.brandHost) {
        // The brand tile: 32 × 32, white, a hairline border, the icon inside a 4-pixel margin.
        const QRectF tile(content.left(), content.bottom() - 32, 32, 32);
        QPainterPath tileShape;
        tileShape.addRoundedRect(tile, 6, 6);
        painter.fillPath(tileShape, Qt::white);
        const QRectF inner = tile.adjusted(4, 4, -4, -4);
        if (display.brandIconAsset) {
            // The channel's mark: its initial in the style's colour.
            painter.setFont(Tokens::font(14, QFont::Bold));
            painter.setPen(display.accentColor);
            painter.drawText(inner, Qt::AlignCenter, display.collectionName.left(1).toUpper());
        } else if (const auto image = m_faviconImages.value(*display.brandHost)) {
            const QSizeF fitted = QSizeF(image->size()).scaled(inner.size(), Qt::KeepAspectRatio);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(
                QRectF(inner.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted),
                *image);
        } else if (m_faviconImages.contains(*display.brandHost)) {
            // Asked and nothing came (offline, or the site has no icon): its initial, so the
            // tile is never an empty square.
            painter.setFont(Tokens::font(14, QFont::Bold));
            painter.setPen(display.accentColor);
            painter.drawText(inner, Qt::AlignCenter, display.brandHost->left(1).toUpper());
        } else {
            requestFavicon(*display.brandHost);
        }
        painter.setPen(QPen(Tokens::divider(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    } else if (!display.collectionName.isEmpty()) {
        painter.setFont(Tokens::font(12));
        painter.setPen(Tokens::textSecondary());
        painter.drawText(content, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                         display.collectionName);
    }
    if (m_selectionMode) {
        const bool ticked = m_selected.contains(style.persistentModelID());
        const QColor blue(0x00, 0x7A, 0xFF);
        if (ticked) {
            painter.setPen(QPen(blue, 2));
            painter.setBrush(Qt::NoBrush);
            QPainterPath inner;
            inner.addRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 11, 11);
            painter.drawPath(inner);
        }
        const QRectF box(area.right() - 16 - 16, area.top() + 16, 16, 16);
        painter.setPen(QPen(ticked ? blue : QColor(0xC7, 0xC7, 0xCC), 1.5));
        painter.setBrush(ticked ? blue : QColor(Qt::white));
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        if (ticked) {
            QPainterPath tick;
            tick.moveTo(box.left() + 4, box.center().y());
            tick.lineTo(box.left() + 7, box.bottom() - 4.5);
            tick.lineTo(box.right() - 3.5, box.top() + 4.5);
            painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        }
    }
    painter.restore();
}

void StyleCardGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(m_styles.size()); ++i) {
        const QRect area = cardRect(i);
        if (area.adjusted(-8, -8, 8, 8).intersects(event->rect())) {
            // In selection mode a hovered card keeps its size.
            paintCard(painter, *m_styles[std::size_t(i)], area, i == m_hovered && !m_selectionMode);
        }
    }
}

void StyleCardGrid::mouseMoveEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    if (index != m_hovered) {
        m_hovered = index;
        setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void StyleCardGrid::leaveEvent(QEvent*) {
    if (m_hovered >= 0) {
        m_hovered = -1;
        unsetCursor();
        update();
    }
}

void StyleCardGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int index = indexAt(event->position().toPoint());
    if (index >= 0) {
        const auto style = m_styles[std::size_t(index)];
        Q_EMIT cardClicked(style);
    }
}

void StyleCardGrid::setSelection(bool selectionMode, IdentifierSet selected) {
    if (m_selectionMode == selectionMode && m_selected == selected) {
        return;
    }
    m_selectionMode = selectionMode;
    m_selected = std::move(selected);
    update();
}

void StyleCardGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (m_selectionMode) {
        return;
    }
    const int index = indexAt(event->pos());
    if (index >= 0) {
        const auto style = m_styles[std::size_t(index)];
        Q_EMIT cardMenuRequested(style, event->globalPos());
    }
}

} // namespace penwick
