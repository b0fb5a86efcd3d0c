#pragma once

#include "editor/core/EditorExtension.h"
#include "editor/core/EditorServices.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <optional>

class QPainter;

namespace penwick {

// The outcome of checking an image before it enters the document.
struct ImageValidationResult {
    enum class Kind { valid, fileTooLarge, dimensionsTooLarge, unreadable };
    Kind kind = Kind::valid;
    qint64 fileSize = 0;
    qint64 width = 0;
    qint64 height = 0;

    static constexpr qint64 maxFileBytes = 10 * 1024 * 1024;
    static constexpr qint64 maxPixels = 8192; // per side

    bool isValid() const { return kind == Kind::valid; }
    std::optional<QString> message() const;
};

// How an image attachment is shown: scaled down to fit 500 × 400 points, rounded, bordered.
struct ImageAttachmentCell {
    static constexpr double maxDisplayWidth = 500;
    static constexpr double maxDisplayHeight = 400;

    static QSizeF displaySize(const QSizeF& imageSize);
    // Nothing is drawn for a null image.
    static void draw(QPainter& painter, const QRectF& frame, const QImage& image);
};

// Images on a paragraph of their own, from a chosen file or from paste and drop, refused above
// 10 MB or 8192 pixels a side. Sizes are read from the encoded header before anything decodes.
class ImageExtension final : public NodeExtension, public ImageInsertion {
public:
    static inline const QString attachmentMimeType = QStringLiteral("image/png");

    QString name() const override { return QStringLiteral("image"); }
    QString nodeAttributeKey() const override { return TextKey::ImageNode; }
    EditorCommandMap commands() override;

    static ImageValidationResult validateImage(const QImage& image);
    static ImageValidationResult validateImageFile(const QString& path);
    static ImageValidationResult validateImageData(const QByteArray& data);

    bool insertImage(const QImage& image, EditorContext& context) override;
    // Encoded image bytes (pasted or dropped): checked before decoding, then inserted.
    bool insertImageData(const QByteArray& data, EditorContext& context) override;
    bool insertImageFile(const QString& path, EditorContext& context) override;
    void insertImageFromFile(EditorContext& context);

    // The host's open-file panel (images only); nothing chosen gives nothing.
    std::function<std::optional<QString>()> onChooseImageFile;
    // The host's warning alert for a refused image: title and message.
    std::function<void(const QString& title, const QString& message)> onShowAlert;

private:
    void refuse(const ImageValidationResult& result, const QString& logMessage,
                const QString& fileName = QString());
};

} // namespace penwick
