#pragma once

#include "editor/core/HtmlCodec.h"

namespace penwick {

// The editor's HTML through the program's own converters: HTMLSerializer out, HTMLTreeConverter
// in. Stateless, so one instance serves every editor.
class InterchangeHtmlCodec final : public HtmlCodec {
public:
    QString writeHtml(const AttributedText& text,
                      const DocumentAnnotations& annotations) const override;
    std::optional<AttributedText> readHtml(const QByteArray& data) const override;
};

} // namespace penwick
