#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "platform/text/AttributedText.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

// The HTML the editor exchanges with other programs through the clipboard and drag and drop.
// The converters live above the editor core; the editor's assembly hands them in through this.
class HtmlCodec {
public:
    virtual ~HtmlCodec() = default;
    // An HTML fragment of the text with its structure; empty for an empty text.
    virtual QString writeHtml(const AttributedText& text,
                              const DocumentAnnotations& annotations) const = 0;
    // HTML bytes as another program wrote them, in whatever charset they declare; nothing
    // when they hold no text or cannot be read within the limits of outside input.
    virtual std::optional<AttributedText> readHtml(const QByteArray& data) const = 0;
};

} // namespace penwick
