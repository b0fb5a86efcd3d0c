#pragma once

#include "platform/text/AttributedText.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace penwick {

// The stored rich forms: RTF and the image-carrying container. The editor reads and writes them
// only through this, so the codec of the text layer plugs in without the editor knowing it.
class RichTextCodec {
public:
    virtual ~RichTextCodec() = default;
    virtual std::optional<AttributedText> readRtf(const QByteArray& data) const = 0;
    virtual std::optional<AttributedText> readRtfd(const QByteArray& data) const = 0;
    virtual std::optional<QByteArray> writeRtf(const AttributedText& text) const = 0;
    virtual std::optional<QByteArray> writeRtfd(const AttributedText& text) const = 0;
    // RTF for a paste into another program: text in the system's font names no font, so that
    // program gives it its own. By default the stored form.
    virtual std::optional<QByteArray> writeRtfForPaste(const AttributedText& text) const {
        return writeRtf(text);
    }

    // Either form: the image-carrying container when the data is one, else plain RTF.
    std::optional<AttributedText> readAny(const QByteArray& data) const {
        if (auto text = readRtfd(data))
            return text;
        return readRtf(data);
    }
};

// The codec of the text layer: RTF, and its flat package as the image-carrying form. It holds no
// state, so one instance serves every editor.
class PlatformRichTextCodec final : public RichTextCodec {
public:
    std::optional<AttributedText> readRtf(const QByteArray& data) const override;
    std::optional<AttributedText> readRtfd(const QByteArray& data) const override;
    std::optional<QByteArray> writeRtf(const AttributedText& text) const override;
    std::optional<QByteArray> writeRtfd(const AttributedText& text) const override;
    std::optional<QByteArray> writeRtfForPaste(const AttributedText& text) const override;
};

} // namespace penwick
