#include "ui/templates/LibraryStrings.h"

namespace penwick::LibraryStrings {

QString plural(qint64 count, const QString& word) {
    return count == 1 ? word : word + QLatin1Char('s');
}

QString templateCount(qint64 count) {
    return QString::number(count) + QLatin1Char(' ') + plural(count, QStringLiteral("template"));
}

QString sortModeLabel(TemplateSortMode mode) {
    switch (mode) {
    case TemplateSortMode::manual:
        return QStringLiteral("Manual");
    case TemplateSortMode::alphabeticalAZ:
        return QStringLiteral("A \u2192 Z");
    case TemplateSortMode::alphabeticalZA:
        return QStringLiteral("Z \u2192 A");
    case TemplateSortMode::mostUsed:
        return QStringLiteral("Most Used");
    case TemplateSortMode::recentlyUsed:
        return QStringLiteral("Recently Used");
    case TemplateSortMode::recentlyCreated:
        return QStringLiteral("Recently Created");
    }
    return {};
}

} // namespace penwick::LibraryStrings
