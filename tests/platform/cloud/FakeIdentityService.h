#pragma once

// The hosted authentication service as its REST documentation describes it, on loopback: the
// accounts endpoints (signUp, signInWithPassword, signInWithIdp, lookup, update, sendOobCode) and
// the token service's refresh grant, with the documented error bodies
// ({"error": {"code", "message": "EMAIL_NOT_FOUND", "status"}}) and ID tokens that expire after an
// hour of the given clock. The Google assertion it accepts is the local identity token, which is
// all a test can produce. `intercept` answers before the service when it returns a reply.

#include "foundation/Clock.h"
#include "platform/cloud/LocalIdentity.h"
#include "support/LoopbackHttpServer.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <map>
#include <optional>

namespace penwick::test {

class FakeIdentityService {
public:
    static inline const QByteArray kApiKey = "fake-api-key-4411";
    static constexpr qint64 kTokenLifetime = 3600;

    struct Account {
        QString uid;
        QString email;
        QString password; // empty: no password provider
        QString displayName;
        QString googleSubject;
        bool emailVerified = false;
        bool disabled = false;
    };
    using Intercept =
        std::function<std::optional<LoopbackHttpServer::Reply>(const LoopbackHttpServer::Request&)>;

    explicit FakeIdentityService(Clock& clock)
        : m_clock(clock), server([this](const LoopbackHttpServer::Request& r) { return handle(r); },
                                 LoopbackHttpServer::Connection::keepAlive) {}

    QUrl accountsBase() const {
        return QUrl(server.base() + QStringLiteral("/identitytoolkit.googleapis.com/v1"));
    }
    QUrl tokensBase() const {
        return QUrl(server.base() + QStringLiteral("/securetoken.googleapis.com/v1"));
    }

    // The account of a valid, unexpired ID token.
    std::optional<QString> uidForIdToken(const QString& token) const {
        const auto it = m_idTokens.find(token);
        if (it == m_idTokens.end() || it->second.second <= now()) {
            return std::nullopt;
        }
        return it->second.first;
    }
    // Ends every ID token at once, as a server whose clock runs ahead would see them.
    void expireIdTokens() {
        for (auto& entry : m_idTokens) {
            entry.second.second = now();
        }
    }
    void setPassword(const QString& uid, const QString& password) {
        m_accounts[uid].password = password;
    }
    void setDisabled(const QString& uid, bool disabled) { m_accounts[uid].disabled = disabled; }
    // The last code mailed to `email` for `requestType` ("VERIFY_EMAIL", "PASSWORD_RESET",
    // "VERIFY_AND_CHANGE_EMAIL").
    QString lastOobCode(const QString& email, const QString& requestType) const {
        return m_lastCode.value(email + QLatin1Char('|') + requestType);
    }
    void applyOobCode(const QString& code) {
        const auto it = m_oobCodes.find(code);
        if (it != m_oobCodes.end() && it->second.type == QLatin1String("VERIFY_EMAIL")) {
            for (auto& [uid, account] : m_accounts) {
                if (account.email == it->second.email) {
                    account.emailVerified = true;
                }
            }
            m_oobCodes.erase(it);
        }
    }
    int refreshCount() const { return m_refreshes; }
    const std::map<QString, Account>& accounts() const { return m_accounts; }

    Intercept intercept;

private:
    struct OobCode {
        QString email;
        QString type;
        int serial = 0;
    };

    QDateTime now() const { return m_clock.currentDateTime(); }
    static QString random(int bytes) {
        QByteArray data(bytes, Qt::Uninitialized);
        for (char& c : data) {
            c = char(QRandomGenerator::global()->bounded(256));
        }
        return QString::fromLatin1(
            data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    static LoopbackHttpServer::Reply error(const char* message, int status = 400) {
        return LoopbackHttpServer::Reply::json(
            status, {{"error", QJsonObject{{"code", status},
                                           {"message", QString::fromLatin1(message)},
                                           {"status", status == 400 ? "INVALID_ARGUMENT"
                                                                    : "UNAUTHENTICATED"}}}});
    }
    static QString part(const QJsonObject& object) {
        return QString::fromLatin1(
            QJsonDocument(object)
                .toJson(QJsonDocument::Compact)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }

    QJsonObject issue(const Account& account, const QString& provider) {
        const QJsonObject claims{{"iss", "https://securetoken.google.com/test-project"},
                                 {"sub", account.uid},
                                 {"user_id", account.uid},
                                 {"email", account.email},
                                 {"email_verified", account.emailVerified},
                                 {"auth_time", now().toSecsSinceEpoch()},
                                 {"iat", now().toSecsSinceEpoch()},
                                 {"exp", now().toSecsSinceEpoch() + kTokenLifetime},
                                 {"firebase", QJsonObject{{"sign_in_provider", provider}}}};
        const QString idToken = part({{"alg", "none"}, {"typ", "JWT"}}) + QLatin1Char('.') +
                                part(claims) + QLatin1Char('.') + random(16);
        const QString refreshToken = random(24);
        m_idTokens[idToken] = {account.uid, now().addSecs(kTokenLifetime)};
        m_refreshTokens[refreshToken] = {account.uid, provider};
        return {{"localId", account.uid},
                {"email", account.email},
                {"displayName", account.displayName},
                {"idToken", idToken},
                {"refreshToken", refreshToken},
                {"expiresIn", QString::number(kTokenLifetime)}};
    }

    QJsonObject userInfo(const Account& account) const {
        QJsonArray providers;
        if (!account.password.isEmpty()) {
            providers.append(QJsonObject{{"providerId", "password"},
                                         {"rawId", account.email},
                                         {"federatedId", account.email},
                                         {"email", account.email}});
        }
        if (!account.googleSubject.isEmpty()) {
            providers.append(
                QJsonObject{{"providerId", "google.com"},
                            {"rawId", account.googleSubject},
                            {"federatedId", "https://accounts.google.com/" + account.googleSubject},
                            {"email", account.email}});
        }
        QJsonObject out{{"localId", account.uid},
                        {"email", account.email},
                        {"emailVerified", account.emailVerified},
                        {"disabled", account.disabled},
                        {"providerUserInfo", providers},
                        {"createdAt", "1767600000000"}};
        if (!account.displayName.isEmpty()) {
            out.insert("displayName", account.displayName);
        }
        return out;
    }

    Account* byEmail(const QString& email) {
        for (auto& [uid, account] : m_accounts) {
            if (account.email.compare(email, Qt::CaseInsensitive) == 0) {
                return &account;
            }
        }
        return nullptr;
    }
    Account* byIdToken(const QString& token) {
        const auto uid = uidForIdToken(token);
        if (!uid || !m_accounts.count(*uid)) {
            return nullptr;
        }
        return &m_accounts[*uid];
    }

    LoopbackHttpServer::Reply handle(const LoopbackHttpServer::Request& request) {
        if (intercept) {
            if (auto reply = intercept(request)) {
                return *reply;
            }
        }
        if (request.headers.value("x-goog-api-key") != kApiKey) {
            return error("API key not valid. Please pass a valid API key.");
        }
        const QByteArray path = request.path();
        if (path == "/securetoken.googleapis.com/v1/token") {
            return refresh(QUrlQuery(QString::fromUtf8(request.body)));
        }
        const QByteArray prefix = "/identitytoolkit.googleapis.com/v1/accounts:";
        if (!path.startsWith(prefix) || request.method != "POST") {
            return error("NOT_FOUND", 404);
        }
        const QByteArray method = path.mid(prefix.size());
        const QJsonObject body = request.json();
        const QString email = body.value("email").toString();
        const QString password = body.value("password").toString();
        if (method == "signUp") {
            if (!email.contains(QLatin1Char('@'))) {
                return error("INVALID_EMAIL");
            }
            if (byEmail(email)) {
                return error("EMAIL_EXISTS");
            }
            if (password.size() < 6) {
                return error("WEAK_PASSWORD : Password should be at least 6 characters");
            }
            Account account{random(21).left(28), email, password};
            m_accounts[account.uid] = account;
            return LoopbackHttpServer::Reply::json(200, issue(account, "password"));
        }
        if (method == "signInWithPassword") {
            Account* account = byEmail(email);
            if (!account) {
                return error("EMAIL_NOT_FOUND");
            }
            if (account->password.isEmpty() || account->password != password) {
                return error("INVALID_PASSWORD");
            }
            if (account->disabled) {
                return error("USER_DISABLED");
            }
            QJsonObject out = issue(*account, "password");
            out.insert("registered", true);
            return LoopbackHttpServer::Reply::json(200, out);
        }
        if (method == "signInWithIdp") {
            const QUrlQuery post(body.value("postBody").toString());
            const auto identity =
                LocalIdentity::fromIdToken(post.queryItemValue("id_token", QUrl::FullyDecoded));
            if (post.queryItemValue("providerId") != "google.com" || !identity) {
                return error("INVALID_IDP_RESPONSE : the assertion cannot be read");
            }
            Account* account = nullptr;
            for (auto& [uid, candidate] : m_accounts) {
                if (candidate.googleSubject == identity->subject) {
                    account = &candidate;
                }
            }
            bool isNew = false;
            if (!account) {
                if (Account* other = byEmail(identity->email)) {
                    return LoopbackHttpServer::Reply::json(200, {{"needConfirmation", true},
                                                                 {"email", other->email},
                                                                 {"providerId", "google.com"}});
                }
                Account created{random(21).left(28),   identity->email,   QString(),
                                identity->displayName, identity->subject, true};
                m_accounts[created.uid] = created;
                account = &m_accounts[created.uid];
                isNew = true;
            }
            if (account->disabled) {
                return error("USER_DISABLED");
            }
            QJsonObject out = issue(*account, "google.com");
            out.insert("providerId", "google.com");
            out.insert("federatedId", "https://accounts.google.com/" + identity->subject);
            out.insert("emailVerified", true);
            out.insert("isNewUser", isNew);
            return LoopbackHttpServer::Reply::json(200, out);
        }
        Account* account = byIdToken(body.value("idToken").toString());
        if (method == "lookup") {
            if (!account) {
                return error("INVALID_ID_TOKEN");
            }
            return LoopbackHttpServer::Reply::json(200,
                                                   {{"users", QJsonArray{userInfo(*account)}}});
        }
        if (method == "update") {
            if (!account) {
                return error("INVALID_ID_TOKEN");
            }
            if (body.contains("displayName")) {
                account->displayName = body.value("displayName").toString();
            }
            return LoopbackHttpServer::Reply::json(200, userInfo(*account));
        }
        if (method == "sendOobCode") {
            const QString type = body.value("requestType").toString();
            QString to;
            if (type == "VERIFY_EMAIL") {
                if (!account) {
                    return error("INVALID_ID_TOKEN");
                }
                to = account->email;
            } else if (type == "VERIFY_AND_CHANGE_EMAIL") {
                if (!account) {
                    return error("INVALID_ID_TOKEN");
                }
                to = body.value("newEmail").toString();
                if (byEmail(to)) {
                    return error("EMAIL_EXISTS");
                }
            } else if (type == "PASSWORD_RESET") {
                if (!byEmail(email)) {
                    return error("EMAIL_NOT_FOUND");
                }
                to = email;
            } else {
                return error("INVALID_REQ_TYPE");
            }
            const QString code = random(18);
            m_oobCodes[code] = {to, type, ++m_serial};
            m_lastCode.insert(to + QLatin1Char('|') + type, code);
            return LoopbackHttpServer::Reply::json(200, {{"email", to}});
        }
        return error("NOT_FOUND", 404);
    }

    LoopbackHttpServer::Reply refresh(const QUrlQuery& form) {
        ++m_refreshes;
        if (form.queryItemValue("grant_type") != "refresh_token") {
            return error("INVALID_GRANT_TYPE");
        }
        const auto it =
            m_refreshTokens.find(form.queryItemValue("refresh_token", QUrl::FullyDecoded));
        if (it == m_refreshTokens.end()) {
            return error("INVALID_REFRESH_TOKEN");
        }
        const auto account = m_accounts.find(it->second.first);
        if (account == m_accounts.end()) {
            return error("USER_NOT_FOUND");
        }
        if (account->second.disabled) {
            return error("USER_DISABLED");
        }
        const QJsonObject issued = issue(account->second, it->second.second);
        m_refreshTokens.erase(issued.value("refreshToken").toString());
        return LoopbackHttpServer::Reply::json(
            200, {{"access_token", issued.value("idToken")},
                  {"expires_in", QString::number(kTokenLifetime)},
                  {"token_type", "Bearer"},
                  {"refresh_token", form.queryItemValue("refresh_token", QUrl::FullyDecoded)},
                  {"id_token", issued.value("idToken")},
                  {"user_id", account->first},
                  {"project_id", "test-project"}});
    }

    Clock& m_clock;
    std::map<QString, Account> m_accounts;
    std::map<QString, std::pair<QString, QDateTime>> m_idTokens;
    std::map<QString, std::pair<QString, QString>> m_refreshTokens; // token -> uid, provider
    std::map<QString, OobCode> m_oobCodes;
    QMap<QString, QString> m_lastCode;
    int m_serial = 0;
    int m_refreshes = 0;

public:
    LoopbackHttpServer server;
};

} // namespace penwick::test
