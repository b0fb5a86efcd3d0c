#include "kit/KitPainter.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace penwick::KitPainter {

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(roundedRect(rect, radius));
    painter.restore();
}

void strokeRoundedRectInside(QPainter& painter, const QRectF& rect, qreal radius,
                             const QColor& color, qreal width) {
    if (width <= 0 || color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    painter.drawPath(
        roundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    painter.restore();
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) {
    strokeRoundedRectInside(painter, rect, radius, Tokens::accent(), Tokens::focusRingWidth);
}

namespace {

// One pass each way of a running-sum box blur of `radius` over the alpha channel. Columns are
// summed side by side a row at a time, each with the same steps as alone, so that memory is read
// in order.
void boxBlurRows(std::vector<float>& alpha, int width, int height, int radius) {
    if (radius <= 0)
        return;
    std::vector<float> line(static_cast<size_t>(width));
    const float scale = 1.0f / float(2 * radius + 1);
    for (int y = 0; y < height; ++y) {
        float* row = alpha.data() + size_t(y) * size_t(width);
        std::copy(row, row + width, line.begin());
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < width) ? line[size_t(i)] : 0;
        for (int i = 0; i < width; ++i) {
            row[i] = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            sum += (in < width ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
}

void boxBlurColumns(std::vector<float>& alpha, int width, int height, int radius) {
    if (radius <= 0)
        return;
    const std::vector<float> source = alpha;
    const auto row = [&](int y) { return source.data() + size_t(y) * size_t(width); };
    const float scale = 1.0f / float(2 * radius + 1);
    std::vector<float> sums(size_t(width), 0.0f);
    for (int i = -radius; i <= radius; ++i) {
        const bool inside = i >= 0 && i < height;
        for (int x = 0; x < width; ++x)
            sums[size_t(x)] += inside ? row(i)[x] : 0;
    }
    for (int y = 0; y < height; ++y) {
        float* target = alpha.data() + size_t(y) * size_t(width);
        const int out = y - radius;
        const int in = y + radius + 1;
        const float* entering = in < height ? row(in) : nullptr;
        const float* leaving = out >= 0 ? row(out) : nullptr;
        for (int x = 0; x < width; ++x) {
            target[x] = sums[size_t(x)] * scale;
            sums[size_t(x)] += (entering ? entering[x] : 0) - (leaving ? leaving[x] : 0);
        }
    }
}

struct ShadowKey {
    QByteArray shape;
    QRgb color;
    int blur;
    int ratio;
    friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
};

size_t qHash(const ShadowKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.shape, key.color, key.blur, key.ratio);
}

// A path's outline as bytes, for the cache key: shapes of the same size share one shadow.
QByteArray shapeKey(const QPainterPath& shape) {
    QByteArray bytes;
    const QPointF origin = shape.boundingRect().topLeft();
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        const qint32 values[3] = {qint32(e.type), qint32(std::lround((e.x - origin.x()) * 64)),
                                  qint32(std::lround((e.y - origin.y()) * 64))};
        bytes.append(reinterpret_cast<const char*>(values), sizeof(values));
    }
    return bytes;
}

// Three box passes each way approach a Gaussian whose spread is about the blur radius.
QImage renderShadow(const QPainterPath& shape, const QColor& color, qreal blur, qreal ratio) {
    const int margin = int(std::ceil(blur * ratio)) + 1;
    const QRectF bounds = shape.boundingRect();
    const int width = int(std::ceil(bounds.width() * ratio)) + 2 * margin;
    const int height = int(std::ceil(bounds.height() * ratio)) + 2 * margin;
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(margin, margin);
        p.scale(ratio, ratio);
        p.translate(-bounds.topLeft());
        p.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = float(qAlpha(row[x])) / 255.0f;
    }
    const int box = std::max(0, int(std::lround(blur * ratio / 3.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurRows(alpha, width, height, box);
        boxBlurColumns(alpha, width, height, box);
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    const int red = color.red(), green = color.green(), blue = color.blue();
    const float opacity = float(color.alphaF());
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a =
                std::clamp(alpha[size_t(y) * size_t(width) + size_t(x)], 0.0f, 1.0f) * opacity;
            // Rounded half away from zero, as lround: a value within 0..255 is exact in double.
            row[x] = qPremultiply(qRgba(red, green, blue, int(double(a * 255.0f) + 0.5)));
        }
    }
    out.setDevicePixelRatio(ratio);
    return out;
}

} // namespace

void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal blur,
                 QPointF offset) {
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    static QHash<ShadowKey, QImage> cache;
    const ShadowKey key{shapeKey(shape), color.rgba(), int(std::lround(blur * 100)),
                        int(std::lround(ratio * 100))};
    auto found = cache.constFind(key);
    if (found == cache.cend()) {
        if (cache.size() > 256)
            cache.clear();
        found = cache.insert(key, renderShadow(shape, color, std::max(0.0, blur), ratio));
    }
    const qreal margin = (int(std::ceil(std::max(0.0, blur) * ratio)) + 1) / ratio;
    painter.drawImage(shape.boundingRect().topLeft() + offset - QPointF(margin, margin), *found);
}

QMarginsF shadowMargins(qreal blur, QPointF offset) {
    const qreal b = std::max(0.0, blur) + 1;
    return QMarginsF(std::max(0.0, b - offset.x()), std::max(0.0, b - offset.y()),
                     std::max(0.0, b + offset.x()), std::max(0.0, b + offset.y()));
}

void paintCheckBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                   const QColor& border, bool checked, const QColor& checkColor, qreal checkSize,
                   QFont::Weight checkWeight) {
    fillRoundedRect(painter, rect, radius, fill);
    strokeRoundedRectInside(painter, rect, radius, border, Tokens::hairlineWidth);
    if (!checked)
        return;
    const QPointF centre = rect.center();
    KitIcons::paintNamed(
        painter,
        QRectF(centre.x() - checkSize / 2, centre.y() - checkSize / 2, checkSize, checkSize),
        u"checkmark", checkColor, checkWeight);
}

} // namespace penwick::KitPainter
