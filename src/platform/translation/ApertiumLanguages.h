#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How Apertium names languages (ISO 639-3, or 639-1 in older pairs) against the language ids of
// the application, and which Debian package provides which pair.

namespace penwick::ApertiumLanguages {

// The codes a base language id goes by in mode and package names ("es" gives "spa" and "es";
// "sr" and "hr" give "hbs", Serbo-Croatian; "no" gives "nob").
QStringList codesFor(const QString& baseLanguage);
// The base language id of an Apertium code ("spa" gives "es"); none for a code we do not know.
std::optional<QString> languageFor(const QString& code);
// The Debian package whose data translates between the two base languages, in either direction;
// empty when there is none.
QString debianPackage(const QString& sourceBase, const QString& targetBase);

} // namespace penwick::ApertiumLanguages
