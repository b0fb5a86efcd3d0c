#pragma once

#include <QByteArray>
#include <QString>

namespace penwick {

// The words of HTML that the tree converter refuses (elements nested past its limits, a parse
// over its budget): one pass over the tags that keeps no tree, so nesting costs nothing. Block
// elements and <br> end lines, a list item starts with "• ", cells are separated by tabs; the
// contents of script, style, template, head and title are left out; character references are
// decoded. The bytes are decoded as HtmlDecoding does.
QString htmlPlainText(const QByteArray& html);

} // namespace penwick
