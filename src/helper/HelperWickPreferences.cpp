#include "helper/HelperWickPreferences.h"

#include "settings/Preferences.h"

namespace penwick::HelperWickPreferences {

HelperWickSearchScope searchScope(const UserDefaults& defaults) {
    return Preferences::helperWickSearchScope(defaults);
}

void setSearchScope(HelperWickSearchScope scope, UserDefaults& defaults) {
    Preferences::setHelperWickSearchScope(scope, defaults);
}

QString rawValue(HelperWickSearchScope scope) {
    return penwick::rawValue(scope);
}

HelperWickSearchScope nameScope() {
    return HelperWickSearchScope::name;
}

HelperWickSearchScope contentScope() {
    return HelperWickSearchScope::content;
}

HelperWickSearchScope allScope() {
    return HelperWickSearchScope::all;
}

QStringList pinnedLanguages(const UserDefaults& defaults) {
    return Preferences::pinnedTranslateLanguages(defaults);
}

void togglePinnedLanguage(const QString& id, UserDefaults& defaults) {
    Preferences::togglePinnedTranslateLanguage(id, defaults);
}

QStringList recentLanguages(const UserDefaults& defaults) {
    return Preferences::recentTranslateLanguages(defaults);
}

void recordRecentLanguage(const QString& id, UserDefaults& defaults) {
    Preferences::recordRecentTranslateLanguage(id, defaults);
}

} // namespace penwick::HelperWickPreferences
