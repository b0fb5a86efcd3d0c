#include "platform/ai/BackendHttpClient.h"

#include "foundation/Scheduler.h"
#include "foundation/WithTimeout.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace penwick {

namespace {

using Kind = TemplateModelError::Kind;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply) {
            reply->deleteLater();
        }
    }
};

// One transfer, from the post to the last byte kept; the token aborts it.
Task<BackendHttpAnswer> exchange(std::shared_ptr<QNetworkAccessManager> network,
                                 QNetworkRequest request, QByteArray body, AIRecipient recipient,
                                 CancellationToken token) {
    token.throwIfCancelled();
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network->post(request, body));
    QNetworkReply* raw = reply.get();
    QPointer<QNetworkReply> guard(raw);

    struct CancelHook {
        CancellationToken token;
        std::uint64_t id;
        ~CancelHook() { token.removeCallback(id); }
    } hook{token, token.onCancel([guard] {
               if (guard) {
                   guard->abort();
               }
           })};

    auto received = std::make_shared<QByteArray>();
    auto take = [raw, received] {
        if (received->size() > BackendHttpClient::kMaxAnswerBytes) {
            return;
        }
        received->append(raw->read(BackendHttpClient::kMaxAnswerBytes + 1 - received->size()));
        if (received->size() > BackendHttpClient::kMaxAnswerBytes) {
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    if (!raw->isFinished()) {
        co_await qCoro(raw, &QNetworkReply::finished);
    }
    if (token.isCancelled()) {
        throw CancelledError();
    }
    take();
    if (received->size() > BackendHttpClient::kMaxAnswerBytes) {
        throw TemplateModelError(Kind::badResponse,
                                 QStringLiteral("The AI provider at %1 sent an answer larger "
                                                "than %2 MB.")
                                     .arg(recipient.host)
                                     .arg(BackendHttpClient::kMaxAnswerBytes / (1024 * 1024)));
    }
    BackendHttpAnswer answer;
    answer.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answer.status == 0) {
        throw TemplateModelError(Kind::network,
                                 QStringLiteral("Could not reach the AI provider at %1: %2")
                                     .arg(recipient.host, raw->errorString()));
    }
    if (raw->error() != QNetworkReply::NoError && answer.status >= 200 && answer.status < 300) {
        // The headers said yes, then the transfer broke off.
        throw TemplateModelError(Kind::network,
                                 QStringLiteral("The connection to the AI provider at %1 broke "
                                                "off: %2")
                                     .arg(recipient.host, raw->errorString()));
    }
    answer.body = std::move(*received);
    answer.retryAfter = raw->rawHeader("Retry-After").trimmed();
    co_return answer;
}

} // namespace

BackendHttpClient::BackendHttpClient(Scheduler& scheduler)
    : m_scheduler(scheduler), m_network(std::make_shared<QNetworkAccessManager>()) {}

BackendHttpClient::~BackendHttpClient() = default;

Task<BackendHttpAnswer>
BackendHttpClient::postJson(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                            double timeoutSeconds, AIRecipient recipient, CancellationToken token) {
    return post(std::move(url), std::move(headers), std::move(body),
                QByteArrayLiteral("application/json"), timeoutSeconds, std::move(recipient),
                std::move(token));
}

Task<BackendHttpAnswer> BackendHttpClient::post(QUrl url,
                                                QList<QPair<QByteArray, QByteArray>> headers,
                                                QByteArray body, QByteArray contentType,
                                                double timeoutSeconds, AIRecipient recipient,
                                                CancellationToken token) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("Accept", "application/json");
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The time-out below is the one limit; Qt's own transfer time-out stays off.
    request.setTransferTimeout(0);

    auto operation = [network = m_network, request, body = std::move(body),
                      recipient](CancellationToken operationToken) {
        return exchange(network, request, body, recipient, operationToken);
    };
    try {
        BackendHttpAnswer answer =
            co_await withTimeout(m_scheduler, timeoutSeconds, std::move(operation), token);
        co_return answer;
    } catch (const TimeoutError&) {
        throw TemplateModelError(Kind::timedOut,
                                 QStringLiteral("The AI provider at %1 did not answer within %2 "
                                                "seconds.")
                                     .arg(recipient.host)
                                     .arg(static_cast<qint64>(timeoutSeconds)));
    }
}

QList<QPair<QByteArray, QByteArray>>
BackendHttpClient::bearerHeaders(const std::optional<QString>& key, const QUrl& url,
                                 const AIRecipient& recipient) {
    if (!key || key->isEmpty()) {
        return {};
    }
    if (url.scheme() != QStringLiteral("https") && !isLoopbackEndpoint(url)) {
        throw TemplateModelError(Kind::insecureEndpoint,
                                 QStringLiteral("Penwick will not send the API key to %1 over "
                                                "plain HTTP; use an https:// address.")
                                     .arg(recipient.host));
    }
    return {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + key->toUtf8()}};
}

QJsonObject BackendHttpClient::answerObject(const QByteArray& body, const AIRecipient& recipient) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        throw TemplateModelError(
            TemplateModelError::Kind::badResponse,
            QStringLiteral("The AI provider at %1 sent an answer that is not JSON.")
                .arg(recipient.host));
    }
    return document.object();
}

TemplateModelError BackendHttpClient::errorForStatus(const BackendHttpAnswer& answer,
                                                     const AIRecipient& recipient,
                                                     const std::optional<QString>& key) {
    const QString explanation = errorExplanation(answer.body, key);
    const QString because = explanation.isEmpty() ? QString() : QStringLiteral(": ") + explanation;
    if (answer.status == 429) {
        const std::optional<double> wait = retryAfterSeconds(answer.retryAfter);
        QString message =
            QStringLiteral("The AI provider at %1 is receiving too many requests (HTTP 429)%2.")
                .arg(recipient.host, because);
        if (wait) {
            message += QStringLiteral(" Try again in %1 seconds.")
                           .arg(static_cast<qint64>(std::ceil(*wait)));
        }
        return TemplateModelError(Kind::rateLimited, message, 429, wait);
    }
    QString what;
    if (answer.status == 401 || answer.status == 403) {
        what = QStringLiteral("The AI provider at %1 refused the API key (HTTP %2)%3.");
    } else if (answer.status >= 300 && answer.status < 400) {
        what = QStringLiteral("The AI provider at %1 answered with a redirect (HTTP %2)%3; set "
                              "its address directly.");
    } else {
        what = QStringLiteral("The AI provider at %1 answered with an error (HTTP %2)%3.");
    }
    return TemplateModelError(
        Kind::server, what.arg(recipient.host).arg(answer.status).arg(because), answer.status);
}

QString BackendHttpClient::maskKeys(QString text, const std::optional<QString>& key) {
    const auto shortened = [](const QString& secret) {
        static const QRegularExpression separator(QStringLiteral("[-_]"));
        const qsizetype cut = secret.indexOf(separator);
        return secret.left(cut > 0 && cut < 8 ? cut + 1 : 3) + QStringLiteral("…");
    };
    if (key && key->trimmed().size() >= 4)
        text.replace(key->trimmed(), shortened(key->trimmed()));
    // A key by its usual prefixes ("sk-proj-…", "gsk_…", "hf_…"), or a run of 32 and more
    // letters, digits, dashes and underscores with letters and digits both in it.
    static const QRegularExpression shaped(
        QStringLiteral(R"((?<![\w-])(?:(?:sk|pk|rk|gsk|xai|hf|key|api|ak)[-_][\w\-*.]{8,}|)"
                       R"([\w\-]{32,})(?![\w-]))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype done = 0;
    for (auto it = shaped.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString word = match.captured();
        // The sentence's own full stop stays.
        while (word.endsWith(u'.'))
            word.chop(1);
        const bool letters =
            std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
        const bool digits =
            std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        if (!letters || !digits)
            continue;
        out += text.mid(done, match.capturedStart() - done) + shortened(word);
        done = match.capturedStart() + word.size();
    }
    return out + text.mid(done);
}

QString BackendHttpClient::errorExplanation(const QByteArray& body,
                                            const std::optional<QString>& key) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return {};
    }
    const QJsonObject object = document.object();
    QString text;
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isObject()) {
        text = error.toObject().value(QStringLiteral("message")).toString();
    } else if (error.isString()) {
        text = error.toString();
    }
    if (text.isEmpty()) {
        text = object.value(QStringLiteral("message")).toString();
    }
    text = maskKeys(text.simplified(), key);
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    constexpr qsizetype kLongest = 300;
    if (text.size() > kLongest) {
        qsizetype cut = kLongest;
        if (text.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        text = text.left(cut) + QStringLiteral("…");
    }
    return text;
}

std::optional<double> BackendHttpClient::retryAfterSeconds(const QByteArray& header) {
    bool ok = false;
    const double value = header.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 86400) {
        return std::nullopt;
    }
    return value;
}

} // namespace penwick
