#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Task.h"
#include "platform/ai/TemplateModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace penwick {

class Scheduler;

// What an AI backend answered over HTTP: the status and a body no larger than the cap.
struct BackendHttpAnswer {
    int status = 0;
    QByteArray body;
    // The Retry-After header as sent, empty when absent.
    QByteArray retryAfter;
};

// Posts to an AI backend and reads its answer, for the backends of the template-model seam.
// Redirects are not followed (a key must not travel to an address the user did not give) and
// the answer's body is capped. Runs and resumes on the main thread; the transfer is aborted
// when the time-out passes on `scheduler` or the token is cancelled, and whatever arrives later
// is dropped.
class BackendHttpClient {
public:
    static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

    explicit BackendHttpClient(Scheduler& scheduler);
    ~BackendHttpClient();
    BackendHttpClient(const BackendHttpClient&) = delete;
    BackendHttpClient& operator=(const BackendHttpClient&) = delete;

    // Fails with TemplateModelError (network, timedOut, badResponse) or CancelledError; an
    // answer of any HTTP status is returned, for the backend to read.
    Task<BackendHttpAnswer> postJson(QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                     QByteArray body, double timeoutSeconds, AIRecipient recipient,
                                     CancellationToken token);
    // The same for a body of any type (`contentType`, such as a multipart form).
    Task<BackendHttpAnswer> post(QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                 QByteArray body, QByteArray contentType, double timeoutSeconds,
                                 AIRecipient recipient, CancellationToken token);

    // The error for an answer whose status is not 2xx: rateLimited for 429 (with Retry-After),
    // server otherwise, with the backend's own short explanation when its body gives one in
    // the usual JSON error shapes.
    // A key in the explanation (`key`, the one sent, or anything shaped like one) is masked.
    static TemplateModelError errorForStatus(const BackendHttpAnswer& answer,
                                             const AIRecipient& recipient,
                                             const std::optional<QString>& key = std::nullopt);

    // The JSON object of a 2xx answer's body; a badResponse error naming the recipient when the
    // body is not a JSON object.
    static QJsonObject answerObject(const QByteArray& body, const AIRecipient& recipient);

    // The backend's explanation in an error body: {"error": {"message": "..."}},
    // {"error": "..."} or {"message": "..."}; at most 300 characters; empty when none.
    static QString errorExplanation(const QByteArray& body,
                                    const std::optional<QString>& key = std::nullopt);
    // `text` with `key` and every word shaped like an API key ("sk-…", a long run of letters and
    // digits) cut to its first characters and "…", so a provider quoting the key back shows
    // none of it.
    static QString maskKeys(QString text, const std::optional<QString>& key = std::nullopt);

    // Retry-After as seconds (a number of seconds; an HTTP date is not honoured).
    static std::optional<double> retryAfterSeconds(const QByteArray& header);

    // The "Authorization: Bearer" header for `key`, none without one. A key never travels in the
    // clear: to `url` over plain HTTP, unless it is this computer, an insecureEndpoint error.
    static QList<QPair<QByteArray, QByteArray>>
    bearerHeaders(const std::optional<QString>& key, const QUrl& url, const AIRecipient& recipient);

private:
    Scheduler& m_scheduler;
    std::shared_ptr<QNetworkAccessManager> m_network;
};

} // namespace penwick
