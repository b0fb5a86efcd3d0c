#include "ui/styles/PWMarbleBackground.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// This file is built without floating-point contraction: a fused multiply-add rounds once where
// the pattern's arithmetic rounds twice, which would move the bands between builds.

namespace penwick {

quint64 SeededGenerator::next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
}

quint64 SeededGenerator::next(quint64 bound) {
    Q_ASSERT(bound > 0);
    unsigned __int128 product = static_cast<unsigned __int128>(next()) * bound;
    auto low = static_cast<quint64>(product);
    if (low < bound) {
        const quint64 threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(next()) * bound;
            low = static_cast<quint64>(product);
        }
    }
    return static_cast<quint64>(product >> 64);
}

double SeededGenerator::nextDouble(double low, double high) {
    constexpr quint64 kSteps = quint64(1) << 53;
    const quint64 r = next(kSteps + 1);
    if (r == kSteps) {
        return high;
    }
    const double span = high - low;
    const double unit = double(r) / double(kSteps);
    const double scaled = span * unit;
    return scaled + low;
}

const std::array<QColor, 8>& PWMarbleBackground::palette() {
    static const std::array<QColor, 8> colors{QColor(0x7B, 0x68, 0xEE), QColor(0x2E, 0xCC, 0x71),
                                              QColor(0x34, 0x98, 0xDB), QColor(0xE7, 0x4C, 0x3C),
                                              QColor(0xF3, 0x9C, 0x12), QColor(0x9B, 0x59, 0xB6),
                                              QColor(0x1A, 0xBC, 0x9C), QColor(0xE9, 0x1E, 0x63)};
    return colors;
}

QPointF PWMarbleBackground::edgePoint(int edge, QSizeF size, SeededGenerator& random) {
    const double w = size.width();
    const double h = size.height();
    switch (edge) {
    case 0:
        return {-80, random.nextDouble(0, h)};
    case 1:
        return {w + 80, random.nextDouble(0, h)};
    case 2:
        return {random.nextDouble(0, w), -80};
    default:
        return {random.nextDouble(0, w), h + 80};
    }
}

PWMarbleBackground::Curve PWMarbleBackground::randomCurve(QSizeF size, SeededGenerator& random) {
    const int e1 = int(random.next() % 4);
    int e2 = int(random.next() % 4);
    if (e2 == e1) {
        e2 = int((quint64(e1) + 1 + random.next() % 3) % 4);
    }
    const QPointF p1 = edgePoint(e1, size, random);
    const QPointF p2 = edgePoint(e2, size, random);
    const double w = size.width();
    const double h = size.height();
    const double cx = random.nextDouble(w * 0.15, w * 0.85);
    const double cy = random.nextDouble(h * 0.15, h * 0.85);
    Curve curve;
    for (int i = 0; i <= 20; ++i) {
        const double t = double(i) / 20;
        const double u = 1 - t;
        const double tt = t * t;
        const double uu = u * u;
        const double weight = t * (u + u);
        const double x = p2.x() * tt + (p1.x() * uu + cx * weight);
        const double y = p2.y() * tt + (p1.y() * uu + cy * weight);
        curve[std::size_t(i)] = QPointF(x, y);
    }
    return curve;
}

bool PWMarbleBackground::isTooClose(const Curve& candidate, const std::vector<Curve>& accepted,
                                    double minimumDistance) {
    const double limit = minimumDistance * minimumDistance;
    for (const Curve& other : accepted) {
        for (const QPointF& p : candidate) {
            for (const QPointF& q : other) {
                const double dx = p.x() - q.x();
                const double dy = p.y() - q.y();
                if (dx * dx + dy * dy < limit) {
                    return true;
                }
            }
        }
    }
    return false;
}

void PWMarbleBackground::addBand(QPainterPath& path, const Curve& curve, SeededGenerator& random) {
    const double halfWidth = random.nextDouble(35, 60);
    const double waist = random.nextDouble(0.3, 0.7);
    constexpr int n = 21;
    std::array<QPointF, n> left;
    std::array<QPointF, n> right;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        const double d = t - waist;
        const double e = std::exp(d * d / -0.18);
        const double h = halfWidth * (e * -0.85 + 1);
        const QPointF prev = curve[std::size_t(std::max(i - 1, 0))];
        const QPointF next = curve[std::size_t(std::min(i + 1, n - 1))];
        const double dx = next.x() - prev.x();
        const double dy = next.y() - prev.y();
        double length = std::sqrt(dy * dy + dx * dx);
        if (length <= 0.001) {
            length = 0.001;
        }
        const QPointF normal(-dy / length, dx / length);
        const QPointF point = curve[std::size_t(i)];
        left[std::size_t(i)] = QPointF(point.x() + h * normal.x(), point.y() + h * normal.y());
        right[std::size_t(i)] = QPointF(point.x() - h * normal.x(), point.y() - h * normal.y());
    }
    path.moveTo(left[0]);
    for (int i = 1; i < n; ++i) {
        path.lineTo(left[std::size_t(i)]);
    }
    for (int i = n - 1; i >= 0; --i) {
        path.lineTo(right[std::size_t(i)]);
    }
    path.closeSubpath();
}

PWMarbleBackground::Pattern
PWMarbleBackground::pattern(quint64 seed, QSizeF size, const std::optional<QColor>& colorOverride) {
    SeededGenerator random(seed);
    const quint64 first = random.next();
    Pattern result;
    result.color = colorOverride ? *colorOverride : palette()[std::size_t(first % 8)];
    result.path.setFillRule(Qt::WindingFill);
    std::vector<Curve> accepted;
    for (int slot = 0; slot < 3; ++slot) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const Curve candidate = randomCurve(size, random);
            const double distance = random.nextDouble(80, 120);
            if (!accepted.empty() && isTooClose(candidate, accepted, distance)) {
                continue;
            }
            accepted.push_back(candidate);
            addBand(result.path, candidate, random);
            break;
        }
    }
    return result;
}

void PWMarbleBackground::draw(QPainter& painter, quint64 seed, QSizeF size,
                              const std::optional<QColor>& colorOverride, qreal opacity) {
    const Pattern bands = pattern(seed, size, colorOverride);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    painter.fillPath(bands.path, bands.color);
    painter.restore();
}

QImage PWMarbleBackground::cardImage(quint64 seed, QSize size, const QColor& color, qreal opacity) {
    struct Key {
        quint64 seed;
        QSize size;
        QRgb color;
        qreal opacity;
        bool operator==(const Key&) const = default;
    };
    // A few screens of cards; older images are dropped first.
    static std::vector<std::pair<Key, QImage>> cache;
    const Key key{seed, size, color.rgba(), opacity};
    for (const auto& [cached, image] : cache) {
        if (cached == key) {
            return image;
        }
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        draw(painter, seed, QSizeF(size), color, opacity);
    }
    cache.emplace_back(key, image);
    if (cache.size() > 256) {
        cache.erase(cache.begin());
    }
    return image;
}

} // namespace penwick
