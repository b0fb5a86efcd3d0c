#pragma once

#include "settings/Preferences.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace penwick {

// The sort and filter modes themselves are preferences (settings/Preferences.h): one definition,
// one raw-value table. These are the library's names for reading them.
std::optional<TemplateSortMode> templateSortModeFromRawValue(QStringView raw);
const std::array<TemplateSortMode, 6>& allTemplateSortModes();

// The preferences the library screens keep: the sort mode under "templateSortMode" (manual when
// absent, not a string or no known raw value) and the filter mode under "templateFilterMode"
// (always all). The screens write them when the user picks; a store reads them once, when built.
namespace TemplatePreferences {
inline constexpr const char* kSortModeKey = "templateSortMode";
inline constexpr const char* kFilterModeKey = "templateFilterMode";

TemplateSortMode sortMode(const UserDefaults& defaults);
void setSortMode(UserDefaults& defaults, TemplateSortMode mode);
TemplateFilterMode filterMode(const UserDefaults& defaults);
} // namespace TemplatePreferences

} // namespace penwick
