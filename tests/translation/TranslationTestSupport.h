#pragma once

#include "platform/text/AttributedText.h"
#include "platform/text/TextAttributes.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>

#include <initializer_list>
#include <ostream>
#include <utility>

// Small builders for rich text in the editor's attribute form.

namespace penwick::test {

inline TextFont font(int weight = TextFont::Regular, bool italic = false, double size = 13,
                     bool monospace = false) {
    return TextFont{QString(), size, weight, italic, monospace};
}

inline TextAttributes plain() {
    return {{TextKey::Font, QVariant::fromValue(font())}};
}
inline TextAttributes bold(double size = 13) {
    return {{TextKey::Font, QVariant::fromValue(font(TextFont::Bold, false, size))}};
}
inline TextAttributes italic() {
    return {{TextKey::Font, QVariant::fromValue(font(TextFont::Regular, true))}};
}
inline TextAttributes with(TextAttributes attributes, const QString& key, const QVariant& value) {
    attributes.insert(key, value);
    return attributes;
}
inline TextAttributes link(const QString& url, TextAttributes attributes = plain()) {
    return with(std::move(attributes), TextKey::Link, QUrl(url));
}
inline TextAttributes colored(const QColor& color) {
    return with(plain(), TextKey::ForegroundColor, QVariant::fromValue(color));
}

// Pieces of text with their attributes, joined.
inline AttributedText rich(std::initializer_list<std::pair<QString, TextAttributes>> pieces) {
    AttributedText out;
    for (const auto& [text, attributes] : pieces) {
        out.append(text, attributes);
    }
    return out;
}

inline QByteArray pngBytes(QColor color = Qt::red) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline TextAttributes image(const QByteArray& bytes,
                            const QString& fileName = QStringLiteral("photo.png")) {
    TextAttachment attachment;
    attachment.contents = bytes;
    attachment.mimeType = QStringLiteral("image/png");
    attachment.fileName = fileName;
    return with(plain(), TextKey::Attachment, QVariant::fromValue(attachment));
}

inline QString imageChar() {
    return QString(AttachmentCharacter);
}

// The font of the character at `index`, or the empty font.
inline TextFont fontAt(const AttributedText& text, qsizetype index) {
    return TextAttr::font(text.attributesAt(index)).value_or(TextFont{});
}
inline bool isBoldAt(const AttributedText& text, qsizetype index) {
    return fontAt(text, index).isBold();
}
inline bool isItalicAt(const AttributedText& text, qsizetype index) {
    return fontAt(text, index).italic;
}

} // namespace penwick::test

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
