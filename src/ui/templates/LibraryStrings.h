#pragma once

#include "templates/TemplateSortMode.h"

#include <QString>

// Texts the library screens share.
namespace penwick::LibraryStrings {

// "0 templates", "1 template", "2 templates".
QString templateCount(qint64 count);
// The visible label of a sort mode: "Manual", "A → Z", "Z → A", "Most Used", "Recently Used",
// "Recently Created".
QString sortModeLabel(TemplateSortMode mode);
// `word` followed by "s" unless `count` is 1.
QString plural(qint64 count, const QString& word);

} // namespace penwick::LibraryStrings
