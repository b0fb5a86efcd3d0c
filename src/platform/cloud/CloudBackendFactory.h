#pragma once

#include "platform/cloud/BrowserGoogleSignInClient.h"
#include "platform/cloud/CloudSettings.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "platform/cloud/RemoteAuthClient.h"
#include "platform/cloud/RemoteDocumentDatabase.h"

#include <memory>

namespace penwick {

class Keychain;

// The hosted backends the app runs on: the embedded ones (the default) or the team's remote
// project, chosen from the "Cloud" settings in one place that logs the choice (never the key).
// Remote settings that cannot be used (no project or key, an address that is not https, an
// emulator host off this computer) fall back to the embedded backends with a fault in the log and
// `problem` set for the app to show.
struct CloudBackends {
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<DocumentDatabase> documents;
    std::unique_ptr<GoogleSignInClient> google;

    bool remote = false;
    // Embedded only: the files could not be opened and nothing of this run is kept.
    bool keptInMemory = false;
    QString keptInMemoryCause;
    std::optional<QString> problem;
    // Set when remote; owned by the members above.
    RemoteAuthClient* remoteAuth = nullptr;
    RemoteDocumentDatabase* remoteDocuments = nullptr;
    std::shared_ptr<RemoteHttpClient> http;

    struct Environment {
        Scheduler& scheduler;
        Clock& clock;
        // Keeps the remote session; the only place it is kept.
        Keychain& keychain;
        LocalGoogleSignInClient::IdentityChooser chooser = {};
        EmbeddedCloud::Paths paths = EmbeddedCloud::Paths::standard();
        // The embedded backends' files, opening since earlier over `paths`: taken over when the
        // embedded backends are the ones opened. None opens them here.
        EmbeddedCloud::Ahead* embeddedAhead = nullptr;
        BrowserGoogleSignInClient::BrowserOpener opener = {};
    };
    static CloudBackends open(const CloudSettings& settings, Environment environment);
};

} // namespace penwick
