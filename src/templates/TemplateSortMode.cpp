#include "templates/TemplateSortMode.h"

#include "foundation/UserDefaults.h"

namespace penwick {

namespace {

constexpr std::array<const char*, 6> kSortNames{"manual",   "alphabeticalAZ", "alphabeticalZA",
                                                "mostUsed", "recentlyUsed",   "recentlyCreated"};

} // namespace

QString rawValue(TemplateSortMode mode) {
    return QString::fromLatin1(kSortNames.at(std::size_t(mode)));
}

std::optional<TemplateSortMode> templateSortModeFromRawValue(QStringView raw) {
    for (std::size_t i = 0; i < kSortNames.size(); ++i) {
        if (raw == QLatin1String(kSortNames[i])) {
            return TemplateSortMode(i);
        }
    }
    return std::nullopt;
}

const std::array<TemplateSortMode, 6>& allTemplateSortModes() {
    static const std::array<TemplateSortMode, 6> modes{
        TemplateSortMode::manual,         TemplateSortMode::alphabeticalAZ,
        TemplateSortMode::alphabeticalZA, TemplateSortMode::mostUsed,
        TemplateSortMode::recentlyUsed,   TemplateSortMode::recentlyCreated};
    return modes;
}

QString rawValue(TemplateFilterMode) {
    return QStringLiteral("all");
}

namespace TemplatePreferences {

TemplateSortMode sortMode(const UserDefaults& defaults) {
    const auto stored = defaults.stringValue(QString::fromLatin1(kSortModeKey));
    return stored ? templateSortModeFromRawValue(*stored).value_or(TemplateSortMode::manual)
                  : TemplateSortMode::manual;
}

void setSortMode(UserDefaults& defaults, TemplateSortMode mode) {
    defaults.setValue(QString::fromLatin1(kSortModeKey), rawValue(mode));
}

TemplateFilterMode filterMode(const UserDefaults&) {
    return TemplateFilterMode::all;
}

} // namespace TemplatePreferences

} // namespace penwick
