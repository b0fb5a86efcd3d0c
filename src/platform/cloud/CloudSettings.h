#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace penwick {

class UserDefaults;

// Which hosted backends the app runs on, from the settings group "Cloud":
//   Cloud/backend                 "embedded" (the default) or "remote"
//   Cloud/projectId               the team's project at the hosted service
//   Cloud/apiKey                  the project's web API key (an identifier, sent in a header)
//   Cloud/authEndpoint            default https://identitytoolkit.googleapis.com
//   Cloud/tokenEndpoint           default https://securetoken.googleapis.com
//   Cloud/documentsEndpoint       default https://firestore.googleapis.com
//   Cloud/authEmulatorHost        host:port of a local auth emulator (loopback only, plain HTTP)
//   Cloud/documentsEmulatorHost   host:port of a local database emulator (loopback only)
//   Cloud/googleClientId          the OAuth client id of the team's desktop application
// The remote backends need a project id and an API key; endpoints must be https.
struct CloudSettings {
    static inline const QString kGroup = QStringLiteral("Cloud");

    bool remote = false;
    QString projectId;
    QString apiKey;
    QUrl authEndpoint = QUrl(QStringLiteral("https://identitytoolkit.googleapis.com"));
    QUrl tokenEndpoint = QUrl(QStringLiteral("https://securetoken.googleapis.com"));
    QUrl documentsEndpoint = QUrl(QStringLiteral("https://firestore.googleapis.com"));
    QString authEmulatorHost;
    QString documentsEmulatorHost;
    std::optional<QString> googleClientId;

    static CloudSettings read(const UserDefaults& defaults);
    void write(UserDefaults& defaults) const;

    // The emulator environment "FIREBASE_EMULATOR_HOST" = `host` that the app honours under its
    // test harness: the database at host:8080 and the authentication at host:9099, plain HTTP,
    // and only on loopback (problem() refuses any other host).
    void useEmulator(const QString& host);

    // Why these settings cannot run the remote backends, or nothing when they can.
    std::optional<QString> problem() const;
};

} // namespace penwick
