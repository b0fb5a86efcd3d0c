#include "editor/extensions/ImageExtension.h"

#include "editor/extensions/ExtensionSupport.h"
#include "logging/Log.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace penwick {

namespace {

ImageValidationResult checkPixels(qint64 width, qint64 height) {
    if (width > ImageValidationResult::maxPixels || height > ImageValidationResult::maxPixels)
        return {ImageValidationResult::Kind::dimensionsTooLarge, 0, width, height};
    return {};
}

ImageValidationResult unreadable() {
    return {ImageValidationResult::Kind::unreadable, 0, 0, 0};
}

// The pixel size from the encoded header, without decoding the pixels.
ImageValidationResult checkReader(QImageReader& reader) {
    const QSize size = reader.size();
    if (!size.isValid())
        return unreadable();
    return checkPixels(size.width(), size.height());
}

} // namespace

std::optional<QString> ImageValidationResult::message() const {
    switch (kind) {
    case Kind::fileTooLarge:
        return QStringLiteral("Image file is too large (%1 MB). Maximum allowed is 10 MB.")
            .arg(double(fileSize) / 1048576.0, 0, 'f', 1);
    case Kind::dimensionsTooLarge:
        return QStringLiteral("Image dimensions %1\u00D7%2 exceed the 8192\u00D78192 limit.")
            .arg(width)
            .arg(height);
    case Kind::unreadable:
        return QStringLiteral("Unable to read image file.");
    case Kind::valid:
        break;
    }
    return std::nullopt;
}

QSizeF ImageAttachmentCell::displaySize(const QSizeF& imageSize) {
    double scale = 1;
    if (imageSize.width() > maxDisplayWidth)
        scale = maxDisplayWidth / imageSize.width();
    if (imageSize.height() * scale > maxDisplayHeight)
        scale = maxDisplayHeight / imageSize.height();
    return imageSize * scale;
}

void ImageAttachmentCell::draw(QPainter& painter, const QRectF& frame, const QImage& image) {
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(frame, 6, 6);
    painter.setClipPath(clip);
    painter.drawImage(frame, image);
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.strokePath(border,
                       QPen(QColor::fromRgbF(224.0f / 255, 224.0f / 255, 229.0f / 255, 0.6f), 1));
    painter.restore();
}

ImageValidationResult ImageExtension::validateImage(const QImage& image) {
    if (image.isNull())
        return unreadable();
    return checkPixels(image.width(), image.height());
}

ImageValidationResult ImageExtension::validateImageFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return unreadable();
    if (info.size() > ImageValidationResult::maxFileBytes)
        return {ImageValidationResult::Kind::fileTooLarge, info.size(), 0, 0};
    QImageReader reader(path);
    return checkReader(reader);
}

ImageValidationResult ImageExtension::validateImageData(const QByteArray& data) {
    if (data.size() > ImageValidationResult::maxFileBytes)
        return {ImageValidationResult::Kind::fileTooLarge, data.size(), 0, 0};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return checkReader(reader);
}

void ImageExtension::refuse(const ImageValidationResult& result, const QString& logMessage,
                            const QString& fileName) {
    Log::Metadata metadata{
        {QStringLiteral("reason"), result.message().value_or(QStringLiteral("unknown"))}};
    if (!fileName.isNull())
        metadata.insert(QStringLiteral("url"), fileName);
    Log::warning(Log::Category::editor, logMessage, metadata);
    if (const auto message = result.message(); message && onShowAlert)
        onShowAlert(QStringLiteral("Cannot Insert Image"), *message);
}

bool ImageExtension::insertImage(const QImage& image, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    const ImageValidationResult result = validateImage(image);
    if (!result.isValid()) {
        refuse(result, QStringLiteral("Image insertion blocked (dimensions)"));
        return false;
    }
    const QSizeF points = QSizeF(image.size()) / std::max(image.devicePixelRatio(), 1.0);
    Log::debug(Log::Category::editor, QStringLiteral("Inserting image"),
               {{QStringLiteral("width"), QString::number(points.width())},
                {QStringLiteral("height"), QString::number(points.height())}});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    TextAttachment attachment;
    attachment.contents = bytes;
    attachment.mimeType = attachmentMimeType;
    attachment.displaySize = ImageAttachmentCell::displaySize(points);
    const qsizetype location = storage->selectedRange().location;
    context.insertText(ext::framedByLineBreaks(AttributedText(
                           QString(AttachmentCharacter),
                           {{TextKey::Attachment, QVariant::fromValue(attachment)}})),
                       storage->selectedRange());
    storage->setSelectedRange({location + 1, 0});
    return true;
}

bool ImageExtension::insertImageData(const QByteArray& data, EditorContext& context) {
    if (!context.textStorage())
        return false;
    const ImageValidationResult result = validateImageData(data);
    if (!result.isValid()) {
        refuse(result, QStringLiteral("Image insertion blocked (dimensions)"));
        return false;
    }
    return insertImage(QImage::fromData(data), context);
}

void ImageExtension::insertImageFromFile(EditorContext& context) {
    if (!onChooseImageFile)
        return;
    const auto path = onChooseImageFile();
    if (!path)
        return;
    insertImageFile(*path, context);
}

bool ImageExtension::insertImageFile(const QString& path, EditorContext& context) {
    if (!context.textStorage())
        return false;
    const QString fileName = QFileInfo(path).fileName();
    const ImageValidationResult result = validateImageFile(path);
    if (!result.isValid()) {
        refuse(result, QStringLiteral("Image insertion blocked (file validation)"), fileName);
        return false;
    }
    const QImage image(path);
    if (image.isNull()) {
        refuse(unreadable(), QStringLiteral("Image insertion blocked (file validation)"), fileName);
        return false;
    }
    return insertImage(image, context);
}

EditorCommandMap ImageExtension::commands() {
    return {
        {QStringLiteral("insertImage"),
         ext::action<ImageExtension>(std::static_pointer_cast<ImageExtension>(shared_from_this()),
                                     [](auto& me, auto& c) { me.insertImageFromFile(c); })}};
}

} // namespace penwick
