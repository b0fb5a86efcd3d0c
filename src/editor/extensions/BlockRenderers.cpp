#include "editor/extensions/BlockRenderers.h"

#include "platform/text/TextAttributes.h"

#include <QPainter>
#include <QPainterPath>

namespace penwick {

void ShapeRenderer::draw(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const RenderedShape& shape : shapes(rect)) {
        QPainterPath path;
        path.addRoundedRect(shape.rect, shape.radius, shape.radius);
        if (shape.strokeWidth > 0)
            painter.strokePath(path, QPen(shape.color, shape.strokeWidth));
        else
            painter.fillPath(path, shape.color);
    }
    painter.restore();
}

QString BlockQuoteRenderer::attributeKey() const {
    return TextKey::BlockQuote;
}

QList<RenderedShape> BlockQuoteRenderer::shapes(const QRectF& rect) const {
    const QRectF background(rect.x(), rect.y() - 4, rect.width(), rect.height() + 8);
    const QRectF stripe(rect.x() + 4, rect.y(), 3, rect.height());
    return {{background, 6, m_bg, 0}, {stripe, 1.5, m_stripe, 0}};
}

QString CodeBlockRenderer::attributeKey() const {
    return TextKey::CodeBlock;
}

QList<RenderedShape> CodeBlockRenderer::shapes(const QRectF& rect) const {
    const QRectF box(rect.x() - 6, rect.y() - 4, rect.width() + 12, rect.height() + 8);
    return {{box, 8, m_bg, 0}, {box, 8, m_border, 1}};
}

} // namespace penwick
