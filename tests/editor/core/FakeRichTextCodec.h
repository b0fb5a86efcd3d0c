#pragma once

#include "editor/core/RichTextCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace penwick::test {

// Stands in for the text layer's codec: "{\rtf1 " + text + "}" as RTF (links kept as a second
// line "link:<start>:<length>:<url>"), and "RTFD" + the same bytes as the image-carrying form.
class FakeRichTextCodec final : public RichTextCodec {
public:
    std::optional<AttributedText> readRtf(const QByteArray& data) const override {
        if (!data.startsWith("{\\rtf1 ") || !data.endsWith('}'))
            return std::nullopt;
        const QByteArray body = data.mid(7, data.size() - 8);
        const QList<QByteArray> parts = body.split('\x1f');
        AttributedText text(QString::fromUtf8(parts.value(0)));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QList<QByteArray> link = parts[i].split('|');
            if (link.size() == 3)
                text.addAttribute(TextKey::Link, QUrl(QString::fromUtf8(link[2])),
                                  {link[0].toLongLong(), link[1].toLongLong()});
        }
        return text;
    }
    std::optional<AttributedText> readRtfd(const QByteArray& data) const override {
        if (!data.startsWith("RTFD"))
            return std::nullopt;
        return readRtf(data.mid(4));
    }
    std::optional<QByteArray> writeRtf(const AttributedText& text) const override {
        QByteArray body = text.string().toUtf8();
        text.enumerateAttribute(TextKey::Link, text.fullRange(),
                                [&](const QVariant& v, TextRange r) {
                                    if (v.isValid())
                                        body += '\x1f' + QByteArray::number(r.location) + '|' +
                                                QByteArray::number(r.length) + '|' +
                                                TextAttr::linkString({{TextKey::Link, v}}).toUtf8();
                                    return true;
                                });
        return "{\\rtf1 " + body + "}";
    }
    std::optional<QByteArray> writeRtfd(const AttributedText& text) const override {
        if (failRtfd)
            return std::nullopt;
        return "RTFD" + *writeRtf(text);
    }

    bool failRtfd = false;
};

} // namespace penwick::test
