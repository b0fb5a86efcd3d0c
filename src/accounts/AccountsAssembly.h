#pragma once

#include "accounts/AppleAuthProvider.h"
#include "accounts/GoogleAuthProvider.h"

#include <memory>

namespace penwick {

class AuthClient;
class AuthService;
class DocumentDatabase;
class FirestoreService;
class GoogleSignInClient;
class KeyBackupEncryption;
class Keychain;
class KeychainService;
class NetworkMonitor;
class NetworkPathSource;
class Scheduler;
class SyncService;
class UserDefaults;

// The accounts services, built from their collaborators in the order they depend on each other:
// the keychain service, the document gateway, the authentication service, and the sync service
// with its own network monitor (not started). Building them starts nothing; the shell starts the
// listener once its root view is shown. The app passes the hosted backends it runs on, the tests
// the embedded ones or their doubles.
struct AccountsAssembly {
    struct Collaborators {
        AuthClient& authClient;
        GoogleSignInClient& googleClient;
        DocumentDatabase& documents;
        // Holds the app's secrets, among them the Google session.
        Keychain& keychain;
        UserDefaults& defaults;
        // Where the network monitor applies the path reports.
        Scheduler& mainThread;
        // Seals key backups; without one, no backup is made.
        KeyBackupEncryption* encryption = nullptr;
        // Reports the network path; without one the monitor assumes a connection.
        std::shared_ptr<NetworkPathSource> networkPath = nullptr;
        AppleAuthProvider::StateQuery appleStateQuery = {};
        GoogleAuthProvider::WindowCheck hasWindow = {};
    };

    explicit AccountsAssembly(Collaborators collaborators);
    ~AccountsAssembly();
    AccountsAssembly(const AccountsAssembly&) = delete;
    AccountsAssembly& operator=(const AccountsAssembly&) = delete;

    // Has the sync service ask the authentication service for the user's key backup after each
    // key rotation it applies. The action holds the authentication service weakly and does
    // nothing once it is gone.
    void linkSyncToAuth() const;

    const std::unique_ptr<KeychainService> keychainService;
    const std::unique_ptr<FirestoreService> firestore;
    // The two services below are shared with those that ask for the signed-in user or stop the
    // sync at sign-out; they work over the parts above, so no holder may outlive the assembly.
    const std::shared_ptr<AuthService> auth;
    const std::unique_ptr<NetworkMonitor> syncNetworkMonitor;
    const std::shared_ptr<SyncService> sync;
};

} // namespace penwick
