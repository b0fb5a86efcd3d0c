#include "platform/ai/SpeechToTextModel.h"

#include <QJsonObject>
#include <QUuid>

namespace penwick {

namespace {

using Kind = TemplateModelError::Kind;

// The file name tells servers that go by it (LocalAI, hosted ones) what the bytes are.
QByteArray fileNameFor(const QString& mimeType) {
    if (mimeType == QStringLiteral("audio/wav")) {
        return QByteArrayLiteral("recording.wav");
    }
    if (mimeType == QStringLiteral("audio/mpeg")) {
        return QByteArrayLiteral("recording.mp3");
    }
    if (mimeType == QStringLiteral("audio/ogg")) {
        return QByteArrayLiteral("recording.ogg");
    }
    if (mimeType == QStringLiteral("audio/flac")) {
        return QByteArrayLiteral("recording.flac");
    }
    return QByteArrayLiteral("recording.m4a");
}

} // namespace

SpeechToTextModel::SpeechToTextModel(Config config, Scheduler& scheduler)
    : m_config(std::move(config)), m_http(std::make_shared<BackendHttpClient>(scheduler)) {
    if (m_config.model.isEmpty()) {
        m_config.model = kDefaultModel;
    }
}

QUrl SpeechToTextModel::transcriptionsURL() const {
    QUrl url = m_config.baseURL;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    url.setPath(path + QStringLiteral("/audio/transcriptions"), QUrl::StrictMode);
    return url;
}

SpeechToTextModel::Form SpeechToTextModel::form(const QByteArray& audio, const QString& mimeType,
                                                const QString& model, const QByteArray& boundary) {
    const QByteArray dash = "--" + boundary + "\r\n";
    const auto field = [&dash](const QByteArray& name, const QByteArray& value) {
        return dash + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
               "\r\n";
    };
    QByteArray body;
    body += dash + "Content-Disposition: form-data; name=\"file\"; filename=\"" +
            fileNameFor(mimeType) + "\"\r\nContent-Type: " + mimeType.toLatin1() + "\r\n\r\n" +
            audio + "\r\n";
    body += field("model", model.toUtf8());
    body += field("response_format", "json");
    body += "--" + boundary + "--\r\n";
    return {"multipart/form-data; boundary=" + boundary, body};
}

Task<TemplateResponse> SpeechToTextModel::generate(TemplateRequest request,
                                                   CancellationToken token) {
    const AIRecipient to = recipient();
    const std::shared_ptr<BackendHttpClient> http = m_http;
    const QUrl url = transcriptionsURL();
    const QString model = m_config.model;
    const QString contents = request.variables.value(QStringLiteral("audio_contents"));
    if (contents.isEmpty()) {
        throw TemplateModelError(Kind::unknownTemplate,
                                 QStringLiteral("The speech-to-text service at %1 only "
                                                "transcribes recordings.")
                                     .arg(to.host));
    }
    const QString mimeType =
        request.variables.value(QStringLiteral("audio_mime_type"), QStringLiteral("audio/mp4"));
    const std::optional<QString> key = co_await m_config.apiKey();

    const QList<QPair<QByteArray, QByteArray>> headers =
        BackendHttpClient::bearerHeaders(key, url, to);
    const QByteArray boundary = "penwick-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    Form body = form(QByteArray::fromBase64(contents.toLatin1()), mimeType, model, boundary);
    const BackendHttpAnswer answer =
        co_await http->post(url, headers, std::move(body.body), std::move(body.contentType),
                            request.timeoutSeconds, to, token);
    if (answer.status < 200 || answer.status >= 300) {
        throw BackendHttpClient::errorForStatus(answer, to, key);
    }
    co_return parseResponse(answer.body, to);
}

TemplateResponse SpeechToTextModel::parseResponse(const QByteArray& body,
                                                  const AIRecipient& recipient) {
    const QJsonObject root = BackendHttpClient::answerObject(body, recipient);
    const QJsonValue text = root.value(QStringLiteral("text"));
    if (!text.isString()) {
        throw TemplateModelError(Kind::badResponse,
                                 QStringLiteral("The speech-to-text service at %1 sent an answer "
                                                "without a transcript.")
                                     .arg(recipient.host));
    }
    TemplateResponse response;
    response.text = text.toString();
    return response;
}

} // namespace penwick
