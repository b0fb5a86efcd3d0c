#include "platform/cloud/LocalGoogleSignInClient.h"

#include <QCborMap>
#include <QCborValue>
#include <QRandomGenerator>

namespace penwick {

GoogleSignInError::GoogleSignInError(Code code, QString message)
    : Error(kDomain, code, std::move(message)) {}

QString GoogleSignInError::codeName() const {
    switch (errorCode()) {
    case Unknown:
        return QStringLiteral("unknown");
    case Keychain:
        return QStringLiteral("keychain");
    case HasNoAuthInKeychain:
        return QStringLiteral("hasNoAuthInKeychain");
    case Canceled:
        return QStringLiteral("canceled");
    case Emm:
        return QStringLiteral("EMM");
    }
    return QString::number(code());
}

LocalGoogleSignInClient::LocalGoogleSignInClient(IdentityChooser chooser)
    : m_chooser(std::move(chooser)) {}

void LocalGoogleSignInClient::setChooser(IdentityChooser chooser) {
    m_chooser = std::move(chooser);
}

void LocalGoogleSignInClient::setClientId(const QString& clientId) {
    m_clientId = clientId;
}

std::optional<QString> LocalGoogleSignInClient::clientId() const {
    return m_clientId;
}

void LocalGoogleSignInClient::setTokenStore(std::shared_ptr<GoogleTokenStore> store) {
    m_store = std::move(store);
}

std::shared_ptr<GoogleTokenStore> LocalGoogleSignInClient::tokenStore() const {
    return m_store;
}

QByteArray LocalGoogleSignInClient::encodeSession(const GoogleUser& user) {
    QCborMap map;
    map.insert(QStringLiteral("userId"), user.userId);
    map.insert(QStringLiteral("email"), user.email);
    map.insert(QStringLiteral("name"), user.displayName);
    if (user.idToken) {
        map.insert(QStringLiteral("idToken"), *user.idToken);
    }
    map.insert(QStringLiteral("accessToken"), user.accessToken);
    return QCborValue(map).toCbor();
}

std::optional<GoogleUser> LocalGoogleSignInClient::decodeSession(const QByteArray& data) {
    const QCborValue value = QCborValue::fromCbor(data);
    if (!value.isMap()) {
        return std::nullopt;
    }
    const QCborMap map = value.toMap();
    GoogleUser user;
    user.userId = map.value(QStringLiteral("userId")).toString();
    user.email = map.value(QStringLiteral("email")).toString();
    user.displayName = map.value(QStringLiteral("name")).toString();
    if (map.contains(QStringLiteral("idToken"))) {
        user.idToken = map.value(QStringLiteral("idToken")).toString();
    }
    user.accessToken = map.value(QStringLiteral("accessToken")).toString();
    if (user.userId.isEmpty()) {
        return std::nullopt;
    }
    return user;
}

// Each operation keeps the token store it started with: the store may be replaced or taken out
// while the operation waits on it.
Task<void> LocalGoogleSignInClient::restorePreviousSignIn() {
    const std::shared_ptr<GoogleTokenStore> store = m_store;
    if (!store) {
        throw GoogleSignInError(GoogleSignInError::HasNoAuthInKeychain,
                                QStringLiteral("No saved Google session."));
    }
    std::optional<QByteArray> data;
    std::optional<QString> failure;
    try {
        data = co_await store->read();
    } catch (const Error& error) {
        failure = error.userMessage();
    }
    if (failure) {
        throw GoogleSignInError(
            GoogleSignInError::Keychain,
            QStringLiteral("The saved Google session cannot be read: %1").arg(*failure));
    }
    if (!data) {
        throw GoogleSignInError(GoogleSignInError::HasNoAuthInKeychain,
                                QStringLiteral("No saved Google session."));
    }
    auto user = decodeSession(*data);
    if (!user) {
        throw GoogleSignInError(GoogleSignInError::Keychain,
                                QStringLiteral("The saved Google session is unreadable."));
    }
    m_user = std::move(user);
}

Task<GoogleUser> LocalGoogleSignInClient::signIn() {
    if (!m_clientId || m_clientId->isEmpty()) {
        throw GoogleSignInError(GoogleSignInError::Unknown,
                                QStringLiteral("Google sign-in is not configured."));
    }
    std::optional<LocalIdentity> identity;
    if (m_chooser) {
        identity = co_await m_chooser();
    }
    if (!identity) {
        throw GoogleSignInError(GoogleSignInError::Canceled,
                                QStringLiteral("The user canceled the sign-in flow."));
    }
    GoogleUser user;
    user.userId = identity->subject;
    user.email = identity->email;
    user.displayName = identity->displayName;
    user.idToken = identity->toIdToken();
    user.accessToken = QString::number(QRandomGenerator::system()->generate64(), 16);
    m_user = user;
    if (const std::shared_ptr<GoogleTokenStore> store = m_store) {
        try {
            co_await store->save(encodeSession(user));
        } catch (const Error& error) {
            throw GoogleSignInError(GoogleSignInError::Keychain,
                                    QStringLiteral("The Google session could not be saved: %1")
                                        .arg(error.userMessage()));
        }
    }
    co_return user;
}

std::optional<GoogleUser> LocalGoogleSignInClient::currentUser() const {
    return m_user;
}

Task<void> LocalGoogleSignInClient::signOut() {
    m_user.reset();
    if (const std::shared_ptr<GoogleTokenStore> store = m_store) {
        co_await store->remove();
    }
}

} // namespace penwick
