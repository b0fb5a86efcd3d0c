#pragma once

#include "platform/cloud/LocalAuthClient.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/cloud/LocalGoogleSignInClient.h"

#include <functional>
#include <future>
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
    // Then: why, in the user's words (the cause and what to do).
    QString keptInMemoryCause;

    struct Paths {
        QString documents;
        LocalAuthClient::Options auth;
        // The app's files under $XDG_DATA_HOME/Penwick/cloud.
        static Paths standard();
    };
    // The files of `paths` opened on a thread of their own from construction on, the documents'
    // then the accounts', while the caller does other work; open() over it takes them over
    // (waiting for them if need be), and a file that could not be opened is handled there as
    // when open() opens it itself.
    class Ahead {
    public:
        explicit Ahead(Paths paths);

    private:
        friend struct EmbeddedCloud;
        struct Files {
            std::shared_ptr<LocalDocumentDatabase::Store> documents;
            std::shared_ptr<LocalAuthClient::Accounts> accounts;
        };
        Paths m_paths;
        std::future<Files> m_opened;
    };

    // Without a chooser the Google step signs in as the person logged in to this computer.
    static EmbeddedCloud open(Scheduler& scheduler, Clock& clock,
                              LocalGoogleSignInClient::IdentityChooser chooser, const Paths& paths);
    static EmbeddedCloud open(Scheduler& scheduler, Clock& clock,
                              LocalGoogleSignInClient::IdentityChooser chooser, Ahead& ahead);
    static EmbeddedCloud open(Scheduler& scheduler, Clock& clock,
                              LocalGoogleSignInClient::IdentityChooser chooser = {});

private:
    using OpenFiles = std::function<
        std::pair<std::unique_ptr<LocalDocumentDatabase>, std::unique_ptr<LocalAuthClient>>()>;
    static EmbeddedCloud open(Scheduler& scheduler, Clock& clock,
                              LocalGoogleSignInClient::IdentityChooser chooser, const Paths& paths,
                              const OpenFiles& openFiles);
};

} // namespace penwick
