#include "kit/KitIcons.h"

#include "kit/SharedImageCache.h"

#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <optional>

namespace penwick::KitIcons {

size_t qHash(const Rendering& key, size_t seed) noexcept {
    return qHashMulti(seed, key.resource, key.pixels.width(), key.pixels.height(), key.color,
                      key.stroke);
}

namespace {

const QString kAssetPrefix = QStringLiteral("Icons/");
const QString kLucidePrefix = QStringLiteral("lucide-");
const QString kLucideFolder = QStringLiteral(":/icons/lucide/");
const QString kOwnFolder = QStringLiteral(":/icons/kit/");

QString existing(const QString& path) {
    return QFile::exists(path) ? path : QString();
}

QByteArray svgWithStroke(const QString& resource, qreal strokeWidth) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    if (strokeWidth > 0) {
        // The drawings set their line width once, on the root element.
        const QByteArray attribute = "stroke-width=\"";
        const qsizetype at = svg.indexOf(attribute);
        if (at >= 0) {
            const qsizetype valueStart = at + attribute.size();
            const qsizetype valueEnd = svg.indexOf('"', valueStart);
            if (valueEnd > valueStart)
                svg.replace(valueStart, valueEnd - valueStart, QByteArray::number(strokeWidth));
        }
    }
    return svg;
}

constexpr int kLargestSide = 512;

// Tinted renderings, reused across paints; the kit draws a few dozen distinct ones, some made
// ahead of the first paint by a worker (prerender).
SharedImageCache<Rendering>& cache() {
    static SharedImageCache<Rendering> shared;
    return shared;
}

bool isOwnDrawing(const Rendering& key) {
    return key.resource.startsWith(QLatin1String(":/icons/")) && key.pixels.width() > 0 &&
           key.pixels.height() > 0 && key.pixels.width() <= kLargestSide &&
           key.pixels.height() <= kLargestSide && key.stroke >= 0 && key.stroke <= 1000;
}

QImage render(const QString& resource, QSize pixels, const QColor& color, qreal strokeWidth) {
    QSvgRenderer renderer(svgWithStroke(resource, strokeWidth));
    if (!renderer.isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF natural = renderer.viewBoxF().size();
        QSizeF fitted =
            natural.isEmpty() ? QSizeF(pixels) : natural.scaled(pixels, Qt::KeepAspectRatio);
        const QRectF target((pixels.width() - fitted.width()) / 2,
                            (pixels.height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        renderer.render(&painter, target);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    return image;
}

} // namespace

QString assetResource(QStringView assetName) {
    if (!assetName.startsWith(kAssetPrefix))
        return {};
    const QStringView name = assetName.mid(kAssetPrefix.size());
    if (name.isEmpty())
        return {};
    if (name.startsWith(kLucidePrefix))
        return existing(kLucideFolder + name.mid(kLucidePrefix.size()).toString() +
                        QStringLiteral(".svg"));
    return existing(kOwnFolder + name.toString() + QStringLiteral(".svg"));
}

QString resource(QStringView name) {
    if (name.startsWith(kAssetPrefix))
        return assetResource(name);
    return symbolResource(name);
}

const QList<std::pair<QString, QString>>& symbolTable() {
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left")},
        {QStringLiteral("ellipsis"), QStringLiteral("ellipsis")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkles")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("arrow-up-down")},
        {QStringLiteral("doc.text"), QStringLiteral("file-text")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("copy")},
        {QStringLiteral("pencil"), QStringLiteral("pencil")},
        {QStringLiteral("trash"), QStringLiteral("trash-2")},
        {QStringLiteral("star"), QStringLiteral("star")},
        {QStringLiteral("star.slash"), QStringLiteral("star-off")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("wrench"), QStringLiteral("wrench")},
    };
    return table;
}

QString symbolResource(QStringView symbolName) {
    for (const auto& [symbol, lucide] : symbolTable()) {
        if (symbol == symbolName)
            return existing(kLucideFolder + lucide + QStringLiteral(".svg"));
    }
    return {};
}

qreal strokeWidthForWeight(QFont::Weight weight) {
    if (weight >= QFont::Bold)
        return 2.75;
    if (weight >= QFont::DemiBold)
        return 2.5;
    if (weight >= QFont::Medium)
        return 2.25;
    return 2;
}

void paint(QPainter& painter, const QRectF& frame, const QString& resource, const QColor& color,
           qreal strokeWidth) {
    if (resource.isEmpty() || frame.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, int(std::ceil(frame.width() * ratio))),
                       std::max(1, int(std::ceil(frame.height() * ratio))));
    const Rendering key{resource, pixels, color.rgba(), int(std::lround(strokeWidth * 100))};
    std::optional<QImage> image = cache().find(key, true);
    if (!image)
        image = cache().keep(key, render(resource, pixels, color, strokeWidth), true);
    if (image->isNull())
        return;
    painter.drawImage(frame, *image);
}

void paintNamed(QPainter& painter, const QRectF& frame, QStringView name, const QColor& color,
                QFont::Weight weight) {
    paint(painter, frame, resource(name), color,
          weight > QFont::Normal ? strokeWidthForWeight(weight) : 0);
}

QList<Rendering> renderingsMade() {
    return cache().drawn();
}

void prerender(const QList<Rendering>& renderings) {
    for (const Rendering& key : renderings) {
        if (!isOwnDrawing(key) || cache().find(key, false))
            continue;
        cache().keep(
            key, render(key.resource, key.pixels, QColor::fromRgba(key.color), key.stroke / 100.0),
            false);
    }
}

QByteArray encodeRenderings(const QList<Rendering>& renderings) {
    QByteArray text;
    for (const Rendering& key : renderings) {
        text += key.resource.toUtf8() + ' ' + QByteArray::number(key.pixels.width()) + ' ' +
                QByteArray::number(key.pixels.height()) + ' ' + QByteArray::number(key.color, 16) +
                ' ' + QByteArray::number(key.stroke) + '\n';
    }
    return text;
}

QList<Rendering> decodeRenderings(QByteArrayView text) {
    QList<Rendering> renderings;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 5)
            continue;
        bool ok[4] = {};
        const Rendering key{QString::fromUtf8(fields[0]),
                            QSize(fields[1].toInt(&ok[0]), fields[2].toInt(&ok[1])),
                            QRgb(fields[3].toUInt(&ok[2], 16)), fields[4].toInt(&ok[3])};
        if (ok[0] && ok[1] && ok[2] && ok[3] && isOwnDrawing(key))
            renderings.append(key);
    }
    return renderings;
}

} // namespace penwick::KitIcons
