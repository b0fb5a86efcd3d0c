#include "templates/TemplateSortMode.h"

#include "foundation/UserDefaults.h"

#include <algorithm>

namespace penwick {

std::optional<TemplateSortMode> templateSortModeFromRawValue(QStringView raw) {
    return enumFromRawValue<TemplateSortMode>(raw);
}

const std::array<TemplateSortMode, 6>& allTemplateSortModes() {
    static const std::array<TemplateSortMode, 6> modes = [] {
        std::array<TemplateSortMode, 6> all{};
        const auto cases = allCases<TemplateSortMode>();
        std::copy(cases.begin(), cases.end(), all.begin());
        return all;
    }();
    return modes;
}

namespace TemplatePreferences {

TemplateSortMode sortMode(const UserDefaults& defaults) {
    return Preferences::templateSortMode(defaults);
}

void setSortMode(UserDefaults& defaults, TemplateSortMode mode) {
    Preferences::setTemplateSortMode(mode, defaults);
}

TemplateFilterMode filterMode(const UserDefaults& defaults) {
    return Preferences::templateFilterMode(defaults);
}

} // namespace TemplatePreferences

} // namespace penwick
