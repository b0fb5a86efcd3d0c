#include "platform/text/ImageLimits.h"

#include <QBuffer>
#include <QImageReader>

namespace penwick {

QSize ImageLimits::encodedSize(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QImageReader(&buffer).size();
}

bool ImageLimits::allow(const QByteArray& data) const {
    if (data.isEmpty() || data.size() > maxBytes) {
        return false;
    }
    const QSize size = encodedSize(data);
    return size.isValid() && !size.isEmpty() && size.width() <= maxPixels &&
           size.height() <= maxPixels;
}

TextAttachment refusedImage(TextAttachment image) {
    image.kind = RefusedImageKind;
    return image;
}

} // namespace penwick
