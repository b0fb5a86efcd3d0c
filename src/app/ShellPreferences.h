#pragma once

#include <QString>

#include <memory>

// The preferences the shell's reactions read, and the settings manager's signed-in gates. Kept in
// a unit of their own: the preference enumerations and the stored-model enumerations cannot be
// included together.

namespace penwick {

class KeyDictationControl;
class PenwickApp;
class SnippetExpansionControl;
class UserDefaults;

namespace shellprefs {
bool crashReportingEnabled(const UserDefaults& defaults);
bool helperWickEnabled(const UserDefaults& defaults);
bool snippetExpansionEnabled(const UserDefaults& defaults);
bool keyDictationEnabled(const UserDefaults& defaults);
// "capsLock" or "fnKey".
QString dictationActivationKey(const UserDefaults& defaults);
void clearPerUserDictationSettings(UserDefaults& defaults);
} // namespace shellprefs

// Snippet expansion and key dictation as the settings manager starts and pauses them when the user
// flips their switches: a start while nobody is signed in is deferred to the sign-in (which starts
// them when their switches are on); a pause or stop always passes.
std::shared_ptr<SnippetExpansionControl> makeSignedInSnippetGate(PenwickApp& app);
std::shared_ptr<KeyDictationControl> makeSignedInDictationGate(PenwickApp& app);

} // namespace penwick
