// The words of HTML the tree converter refuses: nesting costs nothing, blocks end lines, list
// items keep their bullet, what scripts, styles and the head hold stays out.
#include "editor/interchange/HtmlPlainText.h"
#include "editor/interchange/HTMLTreeConverter.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

TEST(HtmlPlainText, TheWordsOfHtmlNestedPastTheConvertersLimits) {
    const QByteArray deep = QByteArray("<div><span>").repeated(10'000);
    struct Case {
        const char* name;
        QByteArray html;
        QString words;
    };
    const Case cases[] = {
        {"ten thousand deep", deep + "<p>Dear Ann,</p><p>thanks &amp; regards</p>",
         "Dear Ann,\nthanks & regards"},
        {"lists, breaks and cells",
         "<ul><li>one</li><li>two</li></ul>a<br>b<table><tr><td>x</td><td>y</td></tr></table>",
         QString::fromUtf8("\u2022 one\n\u2022 two\na\nb\nx\ty")},
        {"what is never shown",
         "<html><head><title>T</title><style>p{}</style></head><body><script>alert(1)"
         "</script><!-- note -->Hi &#x1F600; caf&eacute; &unknown;</body></html>",
         QString::fromUtf8("Hi \U0001F600 caf\u00e9 &unknown;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(htmlPlainText(c.html), c.words);
    }
    EXPECT_FALSE(HTMLTreeConverter::convert(deep + "x")) << "the converter refuses it";
}

} // namespace
} // namespace penwick
