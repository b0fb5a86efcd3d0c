#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

// The words of an RTF document that RtfReader refuses for its structure (groups nested past its
// limit, groups never closed): read in one pass that keeps no state per group beyond whether
// the group's words are shown, so no depth costs more than a counter. Paragraph and line breaks
// become "\n", tabs stay; what destinations hold (font tables, pictures, fields' instructions,
// hidden text of "{\*" groups) is left out. None when `rtf` is no RTF at all or exceeds
// `maxBytes`.
std::optional<QString> rtfPlainText(const QByteArray& rtf, qsizetype maxBytes = 64 * 1024 * 1024);

} // namespace penwick
