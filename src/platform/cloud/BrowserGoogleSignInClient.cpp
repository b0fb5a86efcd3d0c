#include "platform/cloud/BrowserGoogleSignInClient.h"

#include "platform/log/SystemLog.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "platform/crypto/OpenSslApi.h"

namespace penwick {

namespace {

SystemLogger logger() {
    return SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("google"));
}

QByteArray base64Url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray randomToken(int bytes) {
    QByteArray out(bytes, Qt::Uninitialized);
    if (openSsl().RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), bytes) != 1) {
        throw GoogleSignInError(GoogleSignInError::Unknown,
                                QStringLiteral("The random source failed."));
    }
    return base64Url(out);
}

QJsonObject claimsOf(const QString& idToken) {
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return {};
    }
    const auto payload = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return payload ? QJsonDocument::fromJson(payload.decoded).object() : QJsonObject();
}

QByteArray page(int status, const QString& text) {
    const QByteArray body = "<!doctype html><meta charset=utf-8><title>Penwick</title><p>" +
                            text.toHtmlEscaped().toUtf8() + "</p>";
    return "HTTP/1.1 " + QByteArray::number(status) +
           " X\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Connection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// What the loopback redirect brought back.
struct Redirect {
    bool done = false;
    QString code;
    QString error;
};

} // namespace

struct BrowserGoogleSignInClient::State {
    Options options;
    std::shared_ptr<RemoteHttpClient> http;
    Scheduler& scheduler;
    BrowserOpener opener;
    std::shared_ptr<GoogleTokenStore> store;
    std::optional<GoogleUser> user;
    QString refreshToken;

    State(Options o, std::shared_ptr<RemoteHttpClient> h, Scheduler& s, BrowserOpener b)
        : options(std::move(o)), http(std::move(h)), scheduler(s), opener(std::move(b)) {}

    QByteArray encodeSession() const {
        QJsonObject session{{QStringLiteral("sub"), user->userId},
                            {QStringLiteral("email"), user->email},
                            {QStringLiteral("name"), user->displayName},
                            {QStringLiteral("refreshToken"), refreshToken}};
        if (user->idToken) {
            session.insert(QStringLiteral("idToken"), *user->idToken);
        }
        return QJsonDocument(session).toJson(QJsonDocument::Compact);
    }
};

BrowserGoogleSignInClient::BrowserGoogleSignInClient(Options options,
                                                     std::shared_ptr<RemoteHttpClient> http,
                                                     Scheduler& scheduler, BrowserOpener opener)
    : m_state(std::make_shared<State>(std::move(options), std::move(http), scheduler,
                                      opener ? std::move(opener) : desktopOpener())) {}

BrowserGoogleSignInClient::~BrowserGoogleSignInClient() = default;

BrowserGoogleSignInClient::BrowserOpener BrowserGoogleSignInClient::desktopOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void BrowserGoogleSignInClient::setClientId(const QString& clientId) {
    m_state->options.clientId = clientId;
}

std::optional<QString> BrowserGoogleSignInClient::clientId() const {
    return m_state->options.clientId;
}

void BrowserGoogleSignInClient::setTokenStore(std::shared_ptr<GoogleTokenStore> store) {
    m_state->store = std::move(store);
}

std::shared_ptr<GoogleTokenStore> BrowserGoogleSignInClient::tokenStore() const {
    return m_state->store;
}

std::optional<GoogleUser> BrowserGoogleSignInClient::currentUser() const {
    return m_state->user;
}

Task<void> BrowserGoogleSignInClient::restorePreviousSignIn() {
    auto state = m_state;
    if (!state->store) {
        throw GoogleSignInError(GoogleSignInError::HasNoAuthInKeychain,
                                QStringLiteral("No Google session is kept."));
    }
    std::optional<QByteArray> data;
    try {
        auto store = state->store;
        data = co_await store->read();
    } catch (const Error& error) {
        throw GoogleSignInError(GoogleSignInError::Keychain, error.userMessage());
    }
    const QJsonObject session = data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
    if (session.value(QStringLiteral("sub")).toString().isEmpty()) {
        throw GoogleSignInError(GoogleSignInError::HasNoAuthInKeychain,
                                QStringLiteral("No Google session is kept."));
    }
    GoogleUser user;
    user.userId = session.value(QStringLiteral("sub")).toString();
    user.email = session.value(QStringLiteral("email")).toString();
    user.displayName = session.value(QStringLiteral("name")).toString();
    if (session.contains(QStringLiteral("idToken"))) {
        user.idToken = session.value(QStringLiteral("idToken")).toString();
    }
    state->refreshToken = session.value(QStringLiteral("refreshToken")).toString();
    state->user = user;
}

Task<GoogleUser> BrowserGoogleSignInClient::signIn() {
    auto state = m_state;
    if (!state->options.clientId || state->options.clientId->isEmpty()) {
        throw GoogleSignInError(GoogleSignInError::Unknown,
                                QStringLiteral("Google sign-in is not set up: no client id is "
                                               "configured for this team."));
    }
    const QByteArray verifier = randomToken(48);
    const QByteArray challenge =
        base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
    const QByteArray expectedState = randomToken(24);

    auto server = std::make_shared<QTcpServer>();
    if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        throw GoogleSignInError(GoogleSignInError::Unknown,
                                QStringLiteral("Google sign-in could not listen for the browser's "
                                               "answer on this computer."));
    }
    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort());
    auto redirect = std::make_shared<Redirect>();
    QObject::connect(
        server.get(), &QTcpServer::pendingConnectionAvailable, server.get(),
        [raw = server.get(), redirect, expectedState] {
            while (QTcpSocket* socket = raw->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(
                    socket, &QTcpSocket::readyRead, socket,
                    [socket, buffer, redirect, expectedState, raw] {
                        buffer->append(socket->read(16384 - buffer->size()));
                        const qsizetype end = buffer->indexOf("\r\n");
                        if (end < 0) {
                            if (buffer->size() >= 16384) {
                                socket->abort();
                            }
                            return;
                        }
                        const QList<QByteArray> line = buffer->left(end).split(' ');
                        const QUrl target(QString::fromLatin1(line.value(1)));
                        const QUrlQuery query(target);
                        const bool stateMatches =
                            query.queryItemValue(QStringLiteral("state")).toLatin1() ==
                            expectedState;
                        if (redirect->done || line.value(0) != "GET" ||
                            target.path() != QLatin1String("/") || !stateMatches) {
                            socket->write(
                                page(400, QStringLiteral("This sign-in link is not valid.")));
                            socket->disconnectFromHost();
                            return;
                        }
                        redirect->done = true;
                        redirect->code =
                            query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
                        redirect->error = query.queryItemValue(QStringLiteral("error"));
                        socket->write(
                            page(200, redirect->error.isEmpty()
                                          ? QStringLiteral("Signed in. You can close this window "
                                                           "and return to Penwick.")
                                          : QStringLiteral("Sign-in was cancelled.")));
                        socket->disconnectFromHost();
                        // One use: nothing more is accepted.
                        raw->close();
                        emit raw->acceptError(QAbstractSocket::UnknownSocketError);
                    });
            }
        });

    QUrl consent = state->options.authorizationEndpoint;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), *state->options.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(expectedState));
    consent.setQuery(query);
    logger().write(LogType::info, QStringLiteral("Opening Google sign-in in the browser at ") +
                                      RemoteHttpClient::loggable(consent));
    if (!state->opener(consent)) {
        throw GoogleSignInError(GoogleSignInError::Unknown,
                                QStringLiteral("No web browser could be opened for Google "
                                               "sign-in."));
    }

    bool timedOut = false;
    const TimerId timer = state->scheduler.postAfter(
        seconds(state->options.timeoutSeconds),
        [weak = std::weak_ptr<QTcpServer>(server), &timedOut] {
            if (auto alive = weak.lock()) {
                timedOut = true;
                alive->close();
                emit alive->acceptError(QAbstractSocket::SocketTimeoutError);
            }
        });
    if (!redirect->done) {
        co_await qCoro(server.get(), &QTcpServer::acceptError);
    }
    state->scheduler.cancel(timer);
    server->close();
    if (timedOut || !redirect->done || !redirect->error.isEmpty() || redirect->code.isEmpty()) {
        throw GoogleSignInError(GoogleSignInError::Canceled,
                                QStringLiteral("Google sign-in was cancelled."));
    }

    RemoteHttpRequest exchange;
    exchange.url = state->options.tokenEndpoint;
    exchange.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"),
                      QString::fromLatin1(QUrl::toPercentEncoding(redirect->code)));
    form.addQueryItem(QStringLiteral("client_id"),
                      QString::fromLatin1(QUrl::toPercentEncoding(*state->options.clientId)));
    form.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
    form.addQueryItem(QStringLiteral("redirect_uri"),
                      QString::fromLatin1(QUrl::toPercentEncoding(redirectUri)));
    exchange.body = form.toString(QUrl::FullyEncoded).toLatin1();
    RemoteHttpAnswer answer;
    try {
        auto http = state->http;
        answer = co_await http->send(exchange);
    } catch (const RemoteHttpError& error) {
        throw GoogleSignInError(GoogleSignInError::Unknown, error.userMessage());
    }
    QJsonObject tokens;
    try {
        tokens = answer.json().object();
    } catch (const RemoteHttpError& error) {
        throw GoogleSignInError(GoogleSignInError::Unknown, error.userMessage());
    }
    const QString idToken = tokens.value(QStringLiteral("id_token")).toString();
    const QJsonObject claims = claimsOf(idToken);
    if (!answer.ok() || idToken.isEmpty() ||
        claims.value(QStringLiteral("sub")).toString().isEmpty()) {
        throw GoogleSignInError(
            GoogleSignInError::Unknown,
            QStringLiteral("Google did not complete the sign-in (%1).")
                .arg(tokens.value(QStringLiteral("error")).toString().left(60)));
    }
    GoogleUser user;
    user.userId = claims.value(QStringLiteral("sub")).toString();
    user.email = claims.value(QStringLiteral("email")).toString();
    user.displayName = claims.value(QStringLiteral("name")).toString();
    user.idToken = idToken;
    user.accessToken = tokens.value(QStringLiteral("access_token")).toString();
    state->user = user;
    state->refreshToken = tokens.value(QStringLiteral("refresh_token")).toString();
    if (state->store) {
        try {
            auto store = state->store;
            co_await store->save(state->encodeSession());
        } catch (const Error& error) {
            throw GoogleSignInError(GoogleSignInError::Keychain, error.userMessage());
        }
    }
    co_return user;
}

Task<void> BrowserGoogleSignInClient::signOut() {
    auto state = m_state;
    state->user.reset();
    state->refreshToken.clear();
    if (state->store) {
        try {
            auto store = state->store;
            co_await store->remove();
        } catch (const Error& error) {
            throw GoogleSignInError(GoogleSignInError::Keychain, error.userMessage());
        }
    }
}

} // namespace penwick
