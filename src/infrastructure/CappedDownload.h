#pragma once

#include "foundation/Task.h"

#include <QByteArray>

class QNetworkReply;

namespace penwick {

// Waits for `reply` to finish while keeping at most `limit` + 1 bytes of its body: as soon as more
// than `limit` bytes have arrived the transfer is aborted, so a body longer than the limit comes
// back exactly `limit` + 1 bytes long and no more is read. `reserve` bytes are set aside first.
Task<QByteArray> readCappedBody(QNetworkReply* reply, qint64 limit, qint64 reserve = 0);

} // namespace penwick
