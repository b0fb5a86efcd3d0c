#include "platform/text/RichTextPackage.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

#include <vector>

namespace penwick {

namespace {
const QByteArray kMagic("PWRTFD\0\1", 8);

QCborMap encode(const TextAttachment& attachment) {
    QCborMap map;
    map.insert(QStringLiteral("kind"), attachment.kind);
    map.insert(QStringLiteral("mimeType"), attachment.mimeType);
    map.insert(QStringLiteral("fileName"), attachment.fileName);
    if (attachment.displaySize.isValid()) {
        map.insert(QStringLiteral("width"), attachment.displaySize.width());
        map.insert(QStringLiteral("height"), attachment.displaySize.height());
    }
    map.insert(QStringLiteral("contents"), attachment.contents);
    return map;
}

TextAttachment decode(const QCborMap& map) {
    TextAttachment attachment;
    attachment.kind = map.value(QStringLiteral("kind")).toString();
    attachment.mimeType = map.value(QStringLiteral("mimeType")).toString();
    attachment.fileName = map.value(QStringLiteral("fileName")).toString();
    const QCborValue width = map.value(QStringLiteral("width"));
    const QCborValue height = map.value(QStringLiteral("height"));
    if (width.isDouble() && height.isDouble()) {
        attachment.displaySize = QSizeF(width.toDouble(), height.toDouble());
    }
    attachment.contents = map.value(QStringLiteral("contents")).toByteArray();
    return attachment;
}
} // namespace

QByteArray RichTextPackage::write(const AttributedText& text) {
    QList<TextAttachment> attachments;
    const QByteArray rtf = RtfWriter::write(text, {RtfAttachmentMode::References}, &attachments);
    QCborArray list;
    for (const TextAttachment& attachment : attachments) {
        list.append(encode(attachment));
    }
    QCborMap root;
    root.insert(QStringLiteral("rtf"), rtf);
    root.insert(QStringLiteral("attachments"), list);
    return kMagic + root.toCborValue().toCbor();
}

bool RichTextPackage::isPackage(const QByteArray& data) {
    return data.startsWith(kMagic);
}

std::optional<AttributedText> RichTextPackage::read(const QByteArray& data, QString* error) {
    const auto failed = [&](const QString& why) -> std::optional<AttributedText> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    if (!isPackage(data)) {
        return failed(QStringLiteral("The data is not a rich text package."));
    }
    if (data.size() > MaxPackageBytes) {
        return failed(QStringLiteral("The rich text package is larger than the size limit."));
    }
    QCborParserError parseError;
    const QCborValue root = QCborValue::fromCbor(data.mid(kMagic.size()), &parseError);
    if (parseError.error != QCborError::NoError || !root.isMap()) {
        return failed(QStringLiteral("The rich text package is damaged."));
    }
    const QCborValue rtf = root.toMap().value(QStringLiteral("rtf"));
    const QCborArray list = root.toMap().value(QStringLiteral("attachments")).toArray();
    if (!rtf.isByteArray() || list.size() > MaxAttachments) {
        return failed(QStringLiteral("The rich text package is damaged."));
    }
    // Each attachment is decoded once, so every reference to it shares its bytes.
    std::vector<std::optional<TextAttachment>> decoded(size_t(list.size()));
    RtfReader::Options options;
    options.attachments = [&](int index) -> std::optional<TextAttachment> {
        if (index < 0 || index >= list.size() || !list.at(index).isMap()) {
            return std::nullopt;
        }
        std::optional<TextAttachment>& attachment = decoded[size_t(index)];
        if (!attachment) {
            attachment = decode(list.at(index).toMap());
            // An image beyond the limits keeps its place (and anything anchored after it) as
            // a placeholder that nothing decodes.
            if (attachment->isImage() && !ImageLimits().allow(attachment->contents)) {
                attachment = refusedImage(*attachment);
            }
        }
        return attachment;
    };
    return RtfReader::read(rtf.toByteArray(), options, error);
}

std::optional<AttributedText> RichTextPackage::readAny(const QByteArray& data, QString* error) {
    if (isPackage(data)) {
        return read(data, error);
    }
    return RtfReader::read(data, {}, error);
}

bool RichTextPackage::needsPackage(const AttributedText& text) {
    return text.string().contains(AttachmentCharacter);
}

} // namespace penwick
