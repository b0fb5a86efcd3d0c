#include "crossapp/TemplateFormatting.h"

#include "model/TemplateContent.h"

#include <QRegularExpression>

namespace penwick {

bool carriesFormatting(const TemplateContent& content) {
    if (content.richBodyHTML && !content.richBodyHTML->trimmed().isEmpty()) {
        // Paragraphs, line breaks and bare spans are what plain text has too.
        static const QRegularExpression formatting(
            QStringLiteral("<(?!/?(?:p|br|div|span)\\b)[a-z]|\\bstyle\\s*="),
            QRegularExpression::CaseInsensitiveOption);
        return formatting.match(*content.richBodyHTML).hasMatch();
    }
    // RTF always names fonts: whether it says more is not worth decoding here.
    return content.richBody.has_value() || content.richBodyOriginal.has_value();
}

} // namespace penwick
