#include "platform/cloud/CloudBackendFactory.h"

#include "platform/log/SystemLog.h"

namespace penwick {

namespace {

SystemLogger logger() {
    return SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("cloud"));
}

QUrl withPath(QUrl base, const QString& path) {
    base.setPath(base.path() + path);
    return base;
}

QUrl emulator(const QString& hostPort) {
    return QUrl(QStringLiteral("http://") + hostPort);
}

CloudBackends openEmbedded(CloudBackends::Environment& environment) {
    EmbeddedCloud embedded =
        environment.embeddedAhead
            ? EmbeddedCloud::open(environment.scheduler, environment.clock,
                                  std::move(environment.chooser), *environment.embeddedAhead)
            : EmbeddedCloud::open(environment.scheduler, environment.clock,
                                  std::move(environment.chooser), environment.paths);
    CloudBackends out;
    out.keptInMemory = embedded.keptInMemory;
    out.keptInMemoryCause = embedded.keptInMemoryCause;
    out.documents = std::move(embedded.documents);
    out.auth = std::move(embedded.auth);
    out.google = std::move(embedded.google);
    return out;
}

} // namespace

CloudBackends CloudBackends::open(const CloudSettings& settings, Environment environment) {
    if (!settings.remote) {
        logger().write(LogType::info, QStringLiteral("Cloud backend: embedded"));
        return openEmbedded(environment);
    }
    if (const auto problem = settings.problem()) {
        logger().write(LogType::fault,
                       QStringLiteral("Cloud backend: remote settings refused, using the embedded "
                                      "backend: ") +
                           *problem);
        CloudBackends out = openEmbedded(environment);
        out.problem = problem;
        return out;
    }
    const bool emulated =
        !settings.authEmulatorHost.isEmpty() || !settings.documentsEmulatorHost.isEmpty();
    RemoteHttpClient::Options httpOptions;
    httpOptions.allowLoopbackHttp = emulated;
    auto http = std::make_shared<RemoteHttpClient>(environment.scheduler, httpOptions);

    RemoteAuthClient::Options authOptions;
    if (settings.authEmulatorHost.isEmpty()) {
        authOptions.accountsBase = withPath(settings.authEndpoint, QStringLiteral("/v1"));
        authOptions.tokensBase = withPath(settings.tokenEndpoint, QStringLiteral("/v1"));
    } else {
        const QUrl base = emulator(settings.authEmulatorHost);
        authOptions.accountsBase =
            withPath(base, QStringLiteral("/identitytoolkit.googleapis.com/v1"));
        authOptions.tokensBase = withPath(base, QStringLiteral("/securetoken.googleapis.com/v1"));
    }
    authOptions.apiKey = settings.apiKey.toUtf8();
    authOptions.googleClientId = settings.googleClientId;
    auto auth = std::make_unique<RemoteAuthClient>(
        authOptions, http, std::make_shared<KeychainAuthSessionStore>(environment.keychain),
        environment.scheduler, environment.clock);

    RemoteDocumentDatabase::Options documentOptions;
    documentOptions.endpoint = settings.documentsEmulatorHost.isEmpty()
                                   ? settings.documentsEndpoint
                                   : emulator(settings.documentsEmulatorHost);
    documentOptions.projectId = settings.projectId;
    auto documents = std::make_unique<RemoteDocumentDatabase>(
        documentOptions, http, environment.scheduler, auth->tokenSource());

    BrowserGoogleSignInClient::Options googleOptions;
    googleOptions.clientId = settings.googleClientId;

    CloudBackends out;
    out.remote = true;
    out.http = http;
    out.remoteAuth = auth.get();
    out.remoteDocuments = documents.get();
    out.google = std::make_unique<BrowserGoogleSignInClient>(
        googleOptions, http, environment.scheduler, std::move(environment.opener));
    out.auth = std::move(auth);
    out.documents = std::move(documents);
    logger().write(LogType::info,
                   QStringLiteral("Cloud backend: remote, project %1, accounts at %2, documents "
                                  "at %3%4")
                       .arg(settings.projectId,
                            RemoteHttpClient::loggable(authOptions.accountsBase),
                            RemoteHttpClient::loggable(documentOptions.endpoint),
                            emulated ? QStringLiteral(" (local emulator)") : QString()));
    return out;
}

} // namespace penwick
