#include "platform/cloud/EmbeddedCloud.h"

#include "platform/log/SystemLog.h"

namespace penwick {

namespace {
Task<std::optional<LocalIdentity>> systemIdentity() {
    co_return LocalIdentity::fromSystemAccount();
}
} // namespace

EmbeddedCloud::Paths EmbeddedCloud::Paths::standard() {
    return {LocalDocumentDatabase::defaultFilePath(), LocalAuthClient::defaultOptions()};
}

EmbeddedCloud EmbeddedCloud::open(Scheduler& scheduler, Clock& clock,
                                  LocalGoogleSignInClient::IdentityChooser chooser) {
    return open(scheduler, clock, std::move(chooser), Paths::standard());
}

EmbeddedCloud EmbeddedCloud::open(Scheduler& scheduler, Clock& clock,
                                  LocalGoogleSignInClient::IdentityChooser chooser,
                                  const Paths& paths) {
    EmbeddedCloud cloud;
    try {
        cloud.documents =
            std::make_unique<LocalDocumentDatabase>(paths.documents, scheduler, clock);
        cloud.auth = std::make_unique<LocalAuthClient>(paths.auth, scheduler, clock);
    } catch (const Error& error) {
        SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("firestore"))
            .write(LogType::fault,
                   QStringLiteral("Embedded cloud files cannot be opened — running in memory: ") +
                       error.userMessage());
        cloud.keptInMemory = true;
        cloud.documents = std::make_unique<LocalDocumentDatabase>(QString(), scheduler, clock);
        LocalAuthClient::Options memory = paths.auth;
        memory.databasePath.clear();
        cloud.auth = std::make_unique<LocalAuthClient>(memory, scheduler, clock);
    }
    cloud.google = std::make_unique<LocalGoogleSignInClient>(
        chooser ? std::move(chooser) : LocalGoogleSignInClient::IdentityChooser(systemIdentity));
    return cloud;
}

} // namespace penwick
