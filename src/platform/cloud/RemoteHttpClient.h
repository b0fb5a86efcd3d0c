#pragma once

#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace penwick {

// A failure of the transport under the remote backends: the address could not be used, the
// service could not be reached, the connection broke off, or the answer was too large or not the
// JSON it must be. The backends turn it into their own errors.
class RemoteHttpError : public Error {
public:
    enum Code {
        Refused = 1, // the address is not allowed (plain HTTP off loopback, a redirect)
        Unreachable, // no answer: connection refused, host unknown, TLS failure, time-out
        BrokenOff,   // the answer started, then the connection was cut
        TooLarge,    // the answer passed the size cap
        Malformed,   // the body is not the JSON object or array the service sends
    };
    RemoteHttpError(Code code, QString message);
    Code errorCode() const { return static_cast<Code>(code()); }
};

struct RemoteHttpRequest {
    QByteArray method = QByteArrayLiteral("POST");
    QUrl url;
    // Secrets (bearer tokens, the API key) travel here, never in the URL's query.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json");
};

struct RemoteHttpAnswer {
    int status = 0;
    QByteArray body;
    // The Retry-After header in seconds, when the service sent one.
    std::optional<double> retryAfter;
    bool ok() const { return status >= 200 && status < 300; }
    // The body as JSON; throws RemoteHttpError(Malformed) when it is not an object or array.
    QJsonDocument json() const;
};

// HTTPS requests of the remote backends, on the main thread. Every request:
// - goes only to https, or to plain http on a loopback host when the client allows it (the
//   emulator and the tests' fake services); redirects are never followed;
// - has its answer capped at `maxAnswerBytes` (the transfer is aborted past it);
// - is retried with jittered exponential back-off (or after the Retry-After the service asked
//   for, when longer, up to the back-off cap), waiting on the scheduler, when the service
//   answers 429 or 5xx, at most `attempts` times in all; any other answer is returned as is, and
//   a failure of the connection is never retried (a commit may have been applied);
// - is logged by method, host and path only: never a header, the query or the body.
class RemoteHttpClient {
public:
    struct Options {
        qint64 maxAnswerBytes = 8 * 1024 * 1024;
        int attempts = 3;
        double firstBackoffSeconds = 0.5;
        double maxBackoffSeconds = 30;
        int transferTimeoutMs = 30000;
        bool allowLoopbackHttp = false;
    };
    // Returns a number in [0, 1) for the jitter; tests pass a fixed one.
    using Random = std::function<double()>;

    RemoteHttpClient(Scheduler& scheduler, Options options, Random random = {});
    ~RemoteHttpClient();
    RemoteHttpClient(const RemoteHttpClient&) = delete;
    RemoteHttpClient& operator=(const RemoteHttpClient&) = delete;

    // Answers of any status come back; transport failures throw RemoteHttpError.
    Task<RemoteHttpAnswer> send(RemoteHttpRequest request);

    // Requests on the wire now (a retry waiting out its back-off is not one).
    int inFlight() const { return *m_inFlight; }
    const Options& options() const { return m_options; }

    // The URL as it may be logged: scheme, host, port and path, without query or credentials.
    static QString loggable(const QUrl& url);
    // Whether `host` names this machine's loopback interface.
    static bool isLoopbackHost(const QString& host);
    // The wait before attempt `attempt` (1 = the first retry): half to all of the doubled delay.
    double backoffSeconds(int attempt) const;

private:
    Task<RemoteHttpAnswer> exchange(const RemoteHttpRequest& request);

    Scheduler& m_scheduler;
    Options m_options;
    Random m_random;
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<int> m_inFlight = std::make_shared<int>(0);
};

} // namespace penwick
