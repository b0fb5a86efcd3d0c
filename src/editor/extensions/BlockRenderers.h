#pragma once

#include "editor/core/EditorRules.h"

#include <QColor>
#include <QRectF>

namespace penwick {

// A shape a renderer paints: a rounded rectangle filled or stroked in one colour.
struct RenderedShape {
    QRectF rect;
    double radius = 0;
    QColor color;
    double strokeWidth = 0; // 0 fills

    friend bool operator==(const RenderedShape&, const RenderedShape&) = default;
};

// Block backgrounds are computed as shapes first, so their geometry is testable without pixels.
class ShapeRenderer : public BlockBackgroundRenderer {
public:
    virtual QList<RenderedShape> shapes(const QRectF& rect) const = 0;
    void draw(QPainter& painter, const QRectF& rect) override;
};

class BlockQuoteRenderer final : public ShapeRenderer {
public:
    BlockQuoteRenderer(QColor background, QColor stripe) : m_bg(background), m_stripe(stripe) {}
    QString attributeKey() const override;
    QList<RenderedShape> shapes(const QRectF& rect) const override;

private:
    QColor m_bg;
    QColor m_stripe;
};

class CodeBlockRenderer final : public ShapeRenderer {
public:
    CodeBlockRenderer(QColor background, QColor border) : m_bg(background), m_border(border) {}
    QString attributeKey() const override;
    QList<RenderedShape> shapes(const QRectF& rect) const override;

private:
    QColor m_bg;
    QColor m_border;
};

// One rounded fill over exactly the given rectangle (task items, comment highlights).
class RoundedFillRenderer final : public ShapeRenderer {
public:
    RoundedFillRenderer(QString key, QColor color, double radius)
        : m_key(std::move(key)), m_color(color), m_radius(radius) {}
    QString attributeKey() const override { return m_key; }
    QList<RenderedShape> shapes(const QRectF& rect) const override {
        return {{rect, m_radius, m_color, 0}};
    }

private:
    QString m_key;
    QColor m_color;
    double m_radius;
};

} // namespace penwick
