#pragma once

#include "foundation/Task.h"
#include "settings/Preferences.h"

#include <QString>

#include <functional>
#include <memory>

// What the settings manager needs of services that belong to later subsystems: snippet
// expansion, key-tap dictation and the microphone permission. The real services implement these;
// each enforces its own preconditions (accessibility trust, the preference itself) and logs why it
// stays stopped.

namespace penwick {

class SnippetExpansionControl {
public:
    virtual ~SnippetExpansionControl() = default;
    virtual void start() = 0;
    virtual void pause() = 0;
    // From the next key on only `prefix` starts a keyword; a keyword being typed is dropped.
    virtual void updateTriggerPrefix(const QString& prefix) { (void)prefix; }
    // Takes the suggestion panel off screen if it shows.
    virtual void hideSuggestions() {}
};

class KeyDictationControl {
public:
    virtual ~KeyDictationControl() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void updateActivationKey(PWDictationActivationKey key) = 0;
};

class MicrophonePermission {
public:
    virtual ~MicrophonePermission() = default;
    // Reads the current authorisation.
    virtual void refreshStatus() = 0;
    // Asks for access (the system prompts only when the user has not decided yet) and waits.
    virtual Task<void> requestAccess() = 0;
};

// Makes a fresh permission object for one request.
using MicrophonePermissionFactory = std::function<std::unique_ptr<MicrophonePermission>()>;

} // namespace penwick
