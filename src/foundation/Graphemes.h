#pragma once

#include <QString>

namespace penwick {

// User-perceived characters: what counts, limits and cuts of text shown to people are measured
// in, so an emoji or a letter with its accents is one and never split.
qsizetype graphemeCount(const QString& text);

} // namespace penwick
