#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace penwick {

class UserDefaults;

// The order of templates inside a collection on the library screens.
enum class TemplateSortMode {
    manual,          // the stored order (sortOrder)
    alphabeticalAZ,  // title A to Z
    alphabeticalZA,  // title Z to A
    mostUsed,        // highest use count first
    recentlyUsed,    // most recent use first, never-used last
    recentlyCreated, // newest first
};

// The library's filter. It has a single value and filters nothing.
enum class TemplateFilterMode { all };

// Each case is stored as the raw text of its name.
QString rawValue(TemplateSortMode mode);
std::optional<TemplateSortMode> templateSortModeFromRawValue(QStringView raw);
const std::array<TemplateSortMode, 6>& allTemplateSortModes();
QString rawValue(TemplateFilterMode mode);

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
