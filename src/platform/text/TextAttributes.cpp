#include "platform/text/TextAttributes.h"

namespace penwick {

TextFont TextFont::withBold(bool bold) const {
    TextFont font = *this;
    font.weight = bold ? Bold : Regular;
    return font;
}

TextFont TextFont::withItalic(bool on) const {
    TextFont font = *this;
    font.italic = on;
    return font;
}

TextFont TextFont::withMonospace(bool on) const {
    TextFont font = *this;
    font.monospace = on;
    return font;
}

TextFont TextFont::withPointSize(double size) const {
    TextFont font = *this;
    font.pointSize = size;
    return font;
}

namespace TextAttr {

namespace {
template <typename T> std::optional<T> typed(const TextAttributes& attributes, const QString& key) {
    const auto it = attributes.constFind(key);
    if (it == attributes.constEnd() || it->metaType() != QMetaType::fromType<T>()) {
        return std::nullopt;
    }
    return it->value<T>();
}
} // namespace

std::optional<TextFont> font(const TextAttributes& attributes) {
    return typed<TextFont>(attributes, TextKey::Font);
}

std::optional<QColor> color(const TextAttributes& attributes, const QString& key) {
    return typed<QColor>(attributes, key);
}

std::optional<ParagraphStyle> paragraphStyle(const TextAttributes& attributes) {
    return typed<ParagraphStyle>(attributes, TextKey::ParagraphStyle);
}

std::optional<TextAttachment> attachment(const TextAttributes& attributes) {
    return typed<TextAttachment>(attributes, TextKey::Attachment);
}

int intValue(const TextAttributes& attributes, const QString& key) {
    const auto it = attributes.constFind(key);
    if (it == attributes.constEnd()) {
        return 0;
    }
    bool ok = false;
    const int value = it->toInt(&ok);
    return ok ? value : 0;
}

QString linkString(const TextAttributes& attributes) {
    const QVariant link = attributes.value(TextKey::Link);
    if (link.metaType() == QMetaType::fromType<QUrl>()) {
        return link.toUrl().toString(QUrl::FullyEncoded);
    }
    if (link.metaType() == QMetaType::fromType<QString>()) {
        return link.toString();
    }
    return {};
}

} // namespace TextAttr
} // namespace penwick
