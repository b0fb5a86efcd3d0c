#include "platform/cloud/CloudSettings.h"

#include "foundation/UserDefaults.h"
#include "platform/cloud/RemoteHttpClient.h"

namespace penwick {

namespace {

QString key(const char* name) {
    return CloudSettings::kGroup + QLatin1Char('/') + QLatin1String(name);
}

bool loopbackHostPort(const QString& value) {
    const QUrl url(QStringLiteral("http://") + value);
    return url.isValid() && url.port() > 0 && url.path().isEmpty() &&
           RemoteHttpClient::isLoopbackHost(url.host());
}

} // namespace

CloudSettings CloudSettings::read(const UserDefaults& defaults) {
    CloudSettings out;
    out.remote = defaults.stringValue(key("backend")).value_or(QString()).trimmed().toLower() ==
                 QLatin1String("remote");
    out.projectId = defaults.stringValue(key("projectId")).value_or(QString()).trimmed();
    out.apiKey = defaults.stringValue(key("apiKey")).value_or(QString()).trimmed();
    if (const auto value = defaults.stringValue(key("authEndpoint")); value && !value->isEmpty()) {
        out.authEndpoint = QUrl(value->trimmed());
    }
    if (const auto value = defaults.stringValue(key("tokenEndpoint")); value && !value->isEmpty()) {
        out.tokenEndpoint = QUrl(value->trimmed());
    }
    if (const auto value = defaults.stringValue(key("documentsEndpoint"));
        value && !value->isEmpty()) {
        out.documentsEndpoint = QUrl(value->trimmed());
    }
    out.authEmulatorHost =
        defaults.stringValue(key("authEmulatorHost")).value_or(QString()).trimmed();
    out.documentsEmulatorHost =
        defaults.stringValue(key("documentsEmulatorHost")).value_or(QString()).trimmed();
    if (const auto value = defaults.stringValue(key("googleClientId"));
        value && !value->isEmpty()) {
        out.googleClientId = value->trimmed();
    }
    return out;
}

void CloudSettings::write(UserDefaults& defaults) const {
    defaults.setValue(key("backend"),
                      remote ? QStringLiteral("remote") : QStringLiteral("embedded"));
    defaults.setValue(key("projectId"), projectId);
    defaults.setValue(key("apiKey"), apiKey);
    defaults.setValue(key("authEndpoint"), authEndpoint.toString());
    defaults.setValue(key("tokenEndpoint"), tokenEndpoint.toString());
    defaults.setValue(key("documentsEndpoint"), documentsEndpoint.toString());
    defaults.setValue(key("authEmulatorHost"), authEmulatorHost);
    defaults.setValue(key("documentsEmulatorHost"), documentsEmulatorHost);
    if (googleClientId) {
        defaults.setValue(key("googleClientId"), *googleClientId);
    } else {
        defaults.remove(key("googleClientId"));
    }
}

void CloudSettings::useEmulator(const QString& host) {
    const QString bare = host.trimmed();
    const QString name = bare.contains(QLatin1Char(':')) && !bare.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + bare + QLatin1Char(']')
                             : bare;
    documentsEmulatorHost = name + QStringLiteral(":8080");
    authEmulatorHost = name + QStringLiteral(":9099");
}

std::optional<QString> CloudSettings::problem() const {
    if (projectId.isEmpty() || apiKey.isEmpty()) {
        return QStringLiteral("The team backend needs a project id and an API key.");
    }
    for (const QString* host : {&authEmulatorHost, &documentsEmulatorHost}) {
        if (!host->isEmpty() && !loopbackHostPort(*host)) {
            return QStringLiteral("An emulator host must be this computer (127.0.0.1, ::1 or "
                                  "localhost, with a port); \"%1\" is refused.")
                .arg(*host);
        }
    }
    for (const QUrl* url : {&authEndpoint, &tokenEndpoint, &documentsEndpoint}) {
        if (!url->isValid() || url->scheme() != QLatin1String("https") || url->host().isEmpty()) {
            return QStringLiteral("The service address %1 is not an https address.")
                .arg(RemoteHttpClient::loggable(*url));
        }
    }
    return std::nullopt;
}

} // namespace penwick
