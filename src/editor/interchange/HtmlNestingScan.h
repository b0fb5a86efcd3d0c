#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace penwick {

// What the HTML parser's stack of open elements will cost on a document, estimated from its tags
// alone before any parsing: the parser checks scopes by walking that stack, so its time grows
// with the number of tags times their depth, and ten thousand nested elements already take
// seconds. The estimate replays the tree builder's nesting on the tags: void elements, elements
// closed by the next sibling (p, li, dd, dt, table cells and rows, options), end tags closing
// what they match, raw text skipped. It is an estimate, not a bound: the parse itself still runs
// under a budget (ParsedHtml).
struct HtmlNestingEstimate {
    int maxDepth = 0;      // deepest nesting seen, the html and body elements included
    qint64 work = 0;       // the depth summed over every tag
    bool exceeded = false; // a limit was passed; the scan stopped there
};

HtmlNestingEstimate estimateHtmlNesting(QByteArrayView html, int depthLimit, qint64 workLimit);

} // namespace penwick
