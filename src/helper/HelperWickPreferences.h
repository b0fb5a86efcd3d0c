#pragma once

#include <QString>
#include <QStringList>

namespace penwick {

class UserDefaults;
enum class HelperWickSearchScope;

// The helper panel's preferences, reached from files that also include the model's headers
// (which cannot share a file with the preferences header).
namespace HelperWickPreferences {

HelperWickSearchScope searchScope(const UserDefaults& defaults);
void setSearchScope(HelperWickSearchScope scope, UserDefaults& defaults);
QString rawValue(HelperWickSearchScope scope);
HelperWickSearchScope nameScope();
HelperWickSearchScope contentScope();
HelperWickSearchScope allScope();

QStringList pinnedLanguages(const UserDefaults& defaults);
void togglePinnedLanguage(const QString& id, UserDefaults& defaults);
QStringList recentLanguages(const UserDefaults& defaults);
void recordRecentLanguage(const QString& id, UserDefaults& defaults);

} // namespace HelperWickPreferences

} // namespace penwick
