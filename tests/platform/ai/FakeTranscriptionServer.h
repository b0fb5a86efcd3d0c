#pragma once

#include "support/LoopbackHttpServer.h"

#include <QJsonObject>

namespace penwick::test {

// Behaves like an OpenAI-compatible speech-to-text server (whisper.cpp's server started with
// "--inference-path /v1/audio/transcriptions", LocalAI): POST /v1/audio/transcriptions with a
// multipart form holding the recording as "file", then "model" and "response_format"; a form
// without a file is refused with 400, as those servers do; a wrong key with 401.
class FakeTranscriptionServer {
public:
    using Reply = LoopbackHttpServer::Reply;
    struct Upload {
        QByteArray fileName;
        QByteArray contentType;
        QByteArray audio;
        QMap<QByteArray, QByteArray> fields;
    };
    // The answer to one well-formed upload, or none to hold it.
    using Answer = std::function<std::optional<Reply>(const Upload&)>;

    FakeTranscriptionServer() : m_server([this](const auto& request) { return handle(request); }) {}

    QString baseURL() const { return m_server.base() + QStringLiteral("/v1"); }
    LoopbackHttpServer& server() { return m_server; }
    const QList<Upload>& uploads() const { return m_uploads; }

    QString requiredKey;
    Answer answer = [](const Upload&) { return text(QStringLiteral("OK")); };

    static Reply text(const QString& transcript) {
        return {.status = 200, .body = QJsonDocument(QJsonObject{{"text", transcript}}).toJson()};
    }
    static Reply error(int status, const QString& message) {
        return {
            .status = status,
            .body =
                QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}}}}).toJson()};
    }

    // The parts of a multipart/form-data body.
    static std::optional<Upload> parse(const QByteArray& contentType, const QByteArray& body) {
        const qsizetype at = contentType.indexOf("boundary=");
        if (!contentType.startsWith("multipart/form-data") || at < 0)
            return std::nullopt;
        const QByteArray boundary = "--" + contentType.mid(at + 9).trimmed();
        Upload upload;
        qsizetype from = body.indexOf(boundary);
        while (from >= 0) {
            from += boundary.size();
            if (body.mid(from, 2) == "--")
                return upload;
            const qsizetype headEnd = body.indexOf("\r\n\r\n", from);
            const qsizetype next = body.indexOf("\r\n" + boundary, headEnd);
            if (headEnd < 0 || next < 0)
                return std::nullopt;
            const QByteArray head = body.mid(from, headEnd - from);
            const QByteArray content = body.mid(headEnd + 4, next - headEnd - 4);
            const QByteArray name = attribute(head, "name");
            if (name == "file") {
                upload.fileName = attribute(head, "filename");
                const qsizetype type = head.toLower().indexOf("content-type:");
                upload.contentType =
                    type < 0 ? QByteArray() : head.mid(type + 13).split('\r').first().trimmed();
                upload.audio = content;
            } else {
                upload.fields.insert(name, content);
            }
            from = next + 2;
        }
        return std::nullopt;
    }

private:
    static QByteArray attribute(const QByteArray& head, const QByteArray& key) {
        const QByteArray marker = key + "=\"";
        qsizetype at = head.indexOf("; " + marker);
        if (at < 0)
            return {};
        at += marker.size() + 2;
        return head.mid(at, head.indexOf('"', at) - at);
    }

    std::optional<Reply> handle(const LoopbackHttpServer::Request& request) {
        if (request.method != "POST" || request.target != "/v1/audio/transcriptions")
            return error(404, QStringLiteral("Not found"));
        if (!requiredKey.isEmpty() &&
            request.headers.value("authorization") != "Bearer " + requiredKey.toUtf8())
            return error(401, QStringLiteral("Invalid API key"));
        const std::optional<Upload> upload =
            parse(request.headers.value("content-type"), request.body);
        if (!upload || upload->audio.isEmpty())
            return error(400, QStringLiteral("no 'file' field in the request"));
        m_uploads.append(*upload);
        return answer(*upload);
    }

    QList<Upload> m_uploads;
    LoopbackHttpServer m_server;
};

} // namespace penwick::test
