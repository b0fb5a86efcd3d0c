#pragma once

#include "platform/cloud/LocalAuthClient.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/cloud/LocalGoogleSignInClient.h"

#include <memory>

namespace penwick {

// The embedded backends the app runs on by default, opened together over their files.
struct EmbeddedCloud {
    std::unique_ptr<LocalDocumentDatabase> documents;
    std::unique_ptr<LocalAuthClient> auth;
    std::unique_ptr<LocalGoogleSignInClient> google;
    // The files could not be opened and the backends run in memory: nothing of this run is kept,
    // which the app must tell the user.
    bool keptInMemory = false;

    struct Paths {
        QString documents;
        LocalAuthClient::Options auth;
        // The app's files under $XDG_DATA_HOME/Penwick/cloud.
        static Paths standard();
    };
    // Without a chooser the Google step signs in as the person logged in to this computer.
    static EmbeddedCloud open(Scheduler& scheduler, Clock& clock,
                              LocalGoogleSignInClient::IdentityChooser chooser, const Paths& paths);
    static EmbeddedCloud open(Scheduler& scheduler, Clock& clock,
                              LocalGoogleSignInClient::IdentityChooser chooser = {});
};

} // namespace penwick
