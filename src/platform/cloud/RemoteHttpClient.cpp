#include "platform/cloud/RemoteHttpClient.h"

#include "platform/log/SystemLog.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace penwick {

namespace {

SystemLogger logger() {
    return SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("cloud"));
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply) {
            reply->deleteLater();
        }
    }
};

// Counts a request as in flight for as long as it lives.
struct InFlight {
    explicit InFlight(std::shared_ptr<int> count) : m_count(std::move(count)) { ++*m_count; }
    ~InFlight() { --*m_count; }
    std::shared_ptr<int> m_count;
};

} // namespace

RemoteHttpError::RemoteHttpError(Code code, QString message)
    : Error(QStringLiteral("penwick.remote"), code, std::move(message)) {}

QJsonDocument RemoteHttpAnswer::json() const {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        throw RemoteHttpError(RemoteHttpError::Malformed,
                              QStringLiteral("The service sent an answer that is not valid JSON."));
    }
    return document;
}

RemoteHttpClient::RemoteHttpClient(Scheduler& scheduler, Options options, Random random)
    : m_scheduler(scheduler), m_options(options), m_random(std::move(random)),
      m_network(std::make_shared<QNetworkAccessManager>()) {
    if (!m_random) {
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
    }
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

RemoteHttpClient::~RemoteHttpClient() = default;

QString RemoteHttpClient::loggable(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

bool RemoteHttpClient::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

double RemoteHttpClient::backoffSeconds(int attempt) const {
    const double full = std::min(m_options.maxBackoffSeconds,
                                 m_options.firstBackoffSeconds * std::pow(2.0, attempt - 1));
    return full / 2 + full / 2 * std::clamp(m_random(), 0.0, 1.0);
}

Task<RemoteHttpAnswer> RemoteHttpClient::send(RemoteHttpRequest request) {
    const QUrl& url = request.url;
    const bool https = url.scheme() == QLatin1String("https");
    const bool loopbackHttp = url.scheme() == QLatin1String("http") &&
                              m_options.allowLoopbackHttp && isLoopbackHost(url.host());
    if (!url.isValid() || (!https && !loopbackHttp)) {
        throw RemoteHttpError(RemoteHttpError::Refused,
                              QStringLiteral("The service address %1 is not allowed: only HTTPS "
                                             "is used, plain HTTP only on this computer.")
                                  .arg(loggable(url)));
    }
    for (int attempt = 1;; ++attempt) {
        RemoteHttpAnswer answer = co_await exchange(request);
        const bool retryable = answer.status == 429 || answer.status >= 500;
        if (!retryable || attempt >= m_options.attempts) {
            if (!answer.ok()) {
                logger().write(LogType::error,
                               QStringLiteral("%1 %2 answered %3")
                                   .arg(QString::fromLatin1(request.method), loggable(url))
                                   .arg(answer.status));
            }
            co_return answer;
        }
        const double wait =
            std::min(m_options.maxBackoffSeconds,
                     std::max(backoffSeconds(attempt), answer.retryAfter.value_or(0.0)));
        logger().write(LogType::info, QStringLiteral("%1 %2 answered %3; retrying in %4 s")
                                          .arg(QString::fromLatin1(request.method), loggable(url))
                                          .arg(answer.status)
                                          .arg(wait, 0, 'f', 2));
        co_await m_scheduler.sleep(seconds(wait));
    }
}

Task<RemoteHttpAnswer> RemoteHttpClient::exchange(const RemoteHttpRequest& call) {
    const InFlight counted(m_inFlight);
    QNetworkRequest request(call.url);
    if (!call.body.isEmpty() || call.method == "POST" || call.method == "PATCH") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, call.contentType);
    }
    request.setRawHeader("Accept", "application/json");
    for (const auto& [name, value] : call.headers) {
        request.setRawHeader(name, value);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_options.transferTimeoutMs);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        m_network->sendCustomRequest(request, call.method, call.body));
    QNetworkReply* raw = reply.get();
    const qint64 cap = m_options.maxAnswerBytes;
    auto received = std::make_shared<QByteArray>();
    auto take = [raw, received, cap] {
        if (received->size() > cap) {
            return;
        }
        received->append(raw->read(cap + 1 - received->size()));
        if (received->size() > cap) {
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    // A declared length past the cap is refused before its body is read.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, received, cap] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            received->fill('\0', cap + 1);
            raw->abort();
        }
    });
    if (!raw->isFinished()) {
        co_await qCoro(raw, &QNetworkReply::finished);
    }
    take();
    const QString where = loggable(call.url);
    if (received->size() > cap) {
        logger().write(LogType::error, QStringLiteral("%1 %2: answer over %3 bytes refused")
                                           .arg(QString::fromLatin1(call.method), where)
                                           .arg(cap));
        throw RemoteHttpError(RemoteHttpError::TooLarge,
                              QStringLiteral("The service at %1 sent an answer larger than %2 MB.")
                                  .arg(call.url.host())
                                  .arg(cap / (1024 * 1024)));
    }
    RemoteHttpAnswer answer;
    answer.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answer.status == 0) {
        logger().write(LogType::error,
                       QStringLiteral("%1 %2 could not be reached: %3")
                           .arg(QString::fromLatin1(call.method), where, raw->errorString()));
        throw RemoteHttpError(
            RemoteHttpError::Unreachable,
            QStringLiteral("The service at %1 cannot be reached.").arg(call.url.host()));
    }
    if (answer.status >= 300 && answer.status < 400) {
        throw RemoteHttpError(RemoteHttpError::Refused,
                              QStringLiteral("The service at %1 redirected the request, which is "
                                             "not followed.")
                                  .arg(call.url.host()));
    }
    const bool cut =
        raw->error() == QNetworkReply::RemoteHostClosedError ||
        raw->error() == QNetworkReply::OperationCanceledError ||
        raw->error() == QNetworkReply::TimeoutError ||
        (raw->error() != QNetworkReply::NoError && answer.status >= 200 && answer.status < 300);
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    if (cut || (length.isValid() && length.toLongLong() != received->size())) {
        logger().write(LogType::error, QStringLiteral("%1 %2: the connection broke off")
                                           .arg(QString::fromLatin1(call.method), where));
        throw RemoteHttpError(
            RemoteHttpError::BrokenOff,
            QStringLiteral("The connection to %1 broke off.").arg(call.url.host()));
    }
    answer.body = std::move(*received);
    bool numeric = false;
    const double retryAfter = raw->rawHeader("Retry-After").trimmed().toDouble(&numeric);
    if (numeric && retryAfter >= 0) {
        answer.retryAfter = retryAfter;
    }
    co_return answer;
}

} // namespace penwick
