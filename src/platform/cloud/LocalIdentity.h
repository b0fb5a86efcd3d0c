#pragma once

#include <QString>

#include <optional>

namespace penwick {

// A Google identity as the embedded backends know it. In local mode the browser step of Google
// sign-in is replaced by choosing one of these, as the service's local emulator does.
struct LocalIdentity {
    QString subject; // stable id of the identity at the provider
    QString email;
    QString displayName;

    // The identity of the person logged in to this computer ("<user>@localhost").
    static LocalIdentity fromSystemAccount();

    // The ID token the local Google step hands over, and its reading. The token is not signed:
    // the embedded service trusts it exactly as a local emulator does, and a remote service never
    // accepts it.
    QString toIdToken() const;
    static std::optional<LocalIdentity> fromIdToken(const QString& token);
};

} // namespace penwick
