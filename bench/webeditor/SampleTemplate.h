#pragma once

#include "model/TemplateContent.h"

namespace penwick::bench {

// A template of a few headed sections, lists and marks: a typical body, not a tiny one.
inline TemplateContent sampleTemplate() {
    QString html;
    for (int i = 0; i < 12; ++i) {
        html += QStringLiteral("<h2>Section %1</h2><p>Dear <strong>customer</strong>, thank you "
                               "for <em>writing</em> to us about order %1.</p><ul><li><p>first "
                               "point</p></li><li><p>second point</p></li></ul>")
                    .arg(i);
    }
    TemplateContent content;
    content.richBodyHTML = html;
    content.body = QStringLiteral("plain");
    return content;
}

} // namespace penwick::bench
