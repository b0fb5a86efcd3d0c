#include "fetch/CappedDownload.h"

#include <QCoroSignal>
#include <QNetworkReply>

#include <algorithm>
#include <memory>

namespace penwick {

Task<QByteArray> readCappedBody(QNetworkReply* reply, qint64 limit, qint64 reserve) {
    auto body = std::make_shared<QByteArray>();
    body->reserve(std::min(reserve, limit + 1));
    auto take = [reply, body, limit] {
        if (body->size() > limit) {
            return;
        }
        body->append(reply->read(limit + 1 - body->size()));
        if (body->size() > limit) {
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    if (!reply->isFinished()) {
        co_await qCoro(reply, &QNetworkReply::finished);
    }
    take();
    QByteArray result = std::move(*body);
    co_return result;
}

std::optional<QString> incompleteTransfer(const QNetworkReply* reply, qint64 received) {
    if (reply->error() != QNetworkReply::NoError) {
        return reply->errorString();
    }
    // A compressed body is counted after decompression, so its announced length says nothing
    // about what arrived.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        return std::nullopt;
    }
    bool known = false;
    const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&known);
    if (known && announced != received) {
        return QStringLiteral("Transfer ended after %1 of %2 bytes").arg(received).arg(announced);
    }
    return std::nullopt;
}

} // namespace penwick
