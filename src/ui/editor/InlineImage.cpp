#include "ui/editor/InlineImage.h"

#include "logging/Log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace penwick {

namespace {

InlineImageCheck refused(QString title, QString message) {
    return {std::nullopt, InlineImageRefusal{std::move(title), std::move(message)}};
}

InlineImageCheck tooLarge() {
    return refused(QStringLiteral("Image too large"),
                   QStringLiteral("Inline images are capped at 500 KB while file-system "
                                  "attachments are being built. Please pick a smaller image."));
}

QString displayName(const QString& fileName) {
    return fileName.isEmpty() ? QStringLiteral("This file")
                              : QStringLiteral("\"%1\"").arg(fileName);
}

} // namespace

QString InlineImage::dataUrl() const {
    return QStringLiteral("data:") + QString::fromLatin1(mimeType) + QStringLiteral(";base64,") +
           QString::fromLatin1(data.toBase64());
}

std::optional<QByteArray> InlineImages::mimeTypeOf(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The name of the file plays no part: the reader looks at the bytes alone.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !reader.canRead())
        return std::nullopt;
    if (format == "jpg" || format == "jpeg")
        return QByteArrayLiteral("image/jpeg");
    if (format == "svg" || format == "svgz")
        return QByteArrayLiteral("image/svg+xml");
    if (format == "tif" || format == "tiff")
        return QByteArrayLiteral("image/tiff");
    return QByteArrayLiteral("image/") + format;
}

InlineImageCheck InlineImages::check(const QByteArray& data, const QString& fileName) {
    if (data.size() >= InlineImage::maxBytes)
        return tooLarge();
    const auto mime = mimeTypeOf(data);
    if (!mime) {
        return refused(QStringLiteral("Not an image"),
                       QStringLiteral("%1 does not hold an image Penwick can read. Please pick a "
                                      "PNG, JPEG, GIF or WebP image.")
                           .arg(displayName(fileName)));
    }
    return {InlineImage{data, *mime}, std::nullopt};
}

InlineImageCheck InlineImages::checkFile(const QString& path) {
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    if (info.exists() && info.isFile() && info.size() >= InlineImage::maxBytes)
        return tooLarge();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::error(Log::Category::editor, QStringLiteral("Failed to read image"),
                   {{QStringLiteral("path"), fileName}});
        return refused(QStringLiteral("Image not read"),
                       QStringLiteral("%1 could not be read.").arg(displayName(fileName)));
    }
    // At most one byte over the limit, in case the file grew since it was measured.
    const QByteArray data = file.read(InlineImage::maxBytes);
    return check(data, fileName);
}

} // namespace penwick
