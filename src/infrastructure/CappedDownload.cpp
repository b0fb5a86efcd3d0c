#include "infrastructure/CappedDownload.h"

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

} // namespace penwick
