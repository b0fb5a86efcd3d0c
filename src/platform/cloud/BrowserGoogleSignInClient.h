#pragma once

#include "foundation/Scheduler.h"
#include "platform/cloud/GoogleSignInClient.h"
#include "platform/cloud/RemoteHttpClient.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace penwick {

// Google sign-in in the user's browser: the installed-application OAuth flow with PKCE (S256) and a
// loopback redirect. Each sign-in listens on 127.0.0.1 at a port the system picks, opens the
// consent page in the browser, accepts exactly one redirect whose state matches the one it sent
// (others get an error page and are ignored), stops listening, and exchanges the code together
// with the PKCE verifier at the token endpoint. There is no client secret: the client id is a
// setting. The session (the refresh token and the user's public details) is kept only through
// the token store.
class BrowserGoogleSignInClient final : public GoogleSignInClient {
public:
    struct Options {
        QUrl authorizationEndpoint =
            QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
        QUrl tokenEndpoint = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));
        std::optional<QString> clientId;
        // How long the browser step may take before it counts as cancelled.
        double timeoutSeconds = 300;
    };
    // Shows `url` in the user's browser; false when no browser could be started.
    using BrowserOpener = std::function<bool(const QUrl& url)>;

    BrowserGoogleSignInClient(Options options, std::shared_ptr<RemoteHttpClient> http,
                              Scheduler& scheduler, BrowserOpener opener);
    ~BrowserGoogleSignInClient() override;

    void setClientId(const QString& clientId) override;
    std::optional<QString> clientId() const override;
    void setTokenStore(std::shared_ptr<GoogleTokenStore> store) override;
    std::shared_ptr<GoogleTokenStore> tokenStore() const override;
    Task<void> restorePreviousSignIn() override;
    Task<GoogleUser> signIn() override;
    std::optional<GoogleUser> currentUser() const override;
    Task<void> signOut() override;

    // The default opener: QDesktopServices.
    static BrowserOpener desktopOpener();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace penwick
