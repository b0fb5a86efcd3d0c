#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace penwick {

// The small xorshift generator behind a card's pattern. A pattern is reproducible only if it
// draws exactly the same numbers in the same order, so it never touches the system's random
// source. Seeds 0 and 1 give the same sequence.
class SeededGenerator {
public:
    explicit SeededGenerator(quint64 seed) : m_state(seed == 0 ? 1 : seed) {}

    quint64 next();
    // Uniform in [0, bound) by the nearly divisionless method; `bound` must not be 0.
    quint64 next(quint64 bound);
    // Uniform over the closed range [low, high].
    double nextDouble(double low, double high);

private:
    quint64 m_state;
};

// The generated background of a style card: up to three soft curved bands of one colour, a pure
// function of the seed and the drawing size, so a style looks the same in every launch.
class PWMarbleBackground {
public:
    using Curve = std::array<QPointF, 21>;

    static const std::array<QColor, 8>& palette();

    // The bands of one draw as a single winding-filled path, and the colour they are filled with
    // (`colorOverride` or the palette entry the seed picks; the geometry is the same either way).
    struct Pattern {
        QPainterPath path;
        QColor color;
    };
    static Pattern pattern(quint64 seed, QSizeF size, const std::optional<QColor>& colorOverride);

    // Fills `size` at the origin of `painter` with the bands at `opacity`.
    static void draw(QPainter& painter, quint64 seed, QSizeF size,
                     const std::optional<QColor>& colorOverride, qreal opacity);

    // A white card face of `size` with the pattern at `opacity` over it; cached per seed, size,
    // colour and opacity, since a grid paints the same cards on every scroll.
    static QImage cardImage(quint64 seed, QSize size, const QColor& color, qreal opacity);

    static Curve randomCurve(QSizeF size, SeededGenerator& random);
    static QPointF edgePoint(int edge, QSizeF size, SeededGenerator& random);
    static bool isTooClose(const Curve& candidate, const std::vector<Curve>& accepted,
                           double minimumDistance);
    static void addBand(QPainterPath& path, const Curve& curve, SeededGenerator& random);
};

} // namespace penwick
