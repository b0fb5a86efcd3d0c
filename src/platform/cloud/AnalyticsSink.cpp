#include "platform/cloud/AnalyticsSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

namespace penwick {

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(QString filePath, qint64 maxBytes)
    : m_filePath(std::move(filePath)), m_maxBytes(maxBytes) {}

QString JsonLinesAnalyticsSink::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Penwick/Analytics/events.jsonl");
}

void JsonLinesAnalyticsSink::rotateIfNeeded(qint64 incoming) {
    const QFileInfo info(m_filePath);
    if (!info.exists() || info.size() + incoming <= m_maxBytes)
        return;
    const QString previous = m_filePath + QStringLiteral(".1");
    QFile::remove(previous);
    QFile::rename(m_filePath, previous);
}

void JsonLinesAnalyticsSink::upload(const QJsonArray& batch, std::function<void(bool ok)> done) {
    QByteArray lines;
    for (const QJsonValue& record : batch) {
        lines += QJsonDocument(record.toObject()).toJson(QJsonDocument::Compact);
        lines += '\n';
    }
    // The events carry the user's properties (e-mail address, display name): the folder and the
    // file are the user's alone, as the crash reports are.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    rotateIfNeeded(lines.size());
    QFile file(m_filePath);
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                    file.write(lines) == lines.size() && file.flush();
    done(ok);
}

std::optional<HttpsAnalyticsSink::Config> HttpsAnalyticsSink::configFromEnvironment() {
    const QUrl endpoint(qEnvironmentVariable("PENWICK_ANALYTICS_ENDPOINT"));
    const QString key = qEnvironmentVariable("PENWICK_ANALYTICS_KEY");
    if (key.isEmpty() || !isAcceptableEndpoint(endpoint))
        return std::nullopt;
    return Config{endpoint, key};
}

bool HttpsAnalyticsSink::isAcceptableEndpoint(const QUrl& endpoint) {
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        return false;
    if (endpoint.scheme() == QStringLiteral("https"))
        return true;
    return endpoint.scheme() == QStringLiteral("http") &&
           QHostAddress(endpoint.host()).isLoopback();
}

HttpsAnalyticsSink::HttpsAnalyticsSink(Config config)
    : m_config(std::move(config)), m_network(std::make_unique<QNetworkAccessManager>()) {}

HttpsAnalyticsSink::~HttpsAnalyticsSink() = default;

void HttpsAnalyticsSink::upload(const QJsonArray& batch, std::function<void(bool ok)> done) {
    QNetworkRequest request(m_config.endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(30000);
    // A redirect could carry the key elsewhere; the endpoint is the only address we talk to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    const QJsonObject body{{QStringLiteral("api_key"), m_config.projectKey},
                           {QStringLiteral("events"), batch}};
    QNetworkReply* reply =
        m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        done(reply->error() == QNetworkReply::NoError && status >= 200 && status < 300);
    });
}

std::unique_ptr<AnalyticsSink> makeDefaultAnalyticsSink() {
    if (auto config = HttpsAnalyticsSink::configFromEnvironment())
        return std::make_unique<HttpsAnalyticsSink>(*config);
    return std::make_unique<JsonLinesAnalyticsSink>();
}

} // namespace penwick
