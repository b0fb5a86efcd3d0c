#pragma once

#include "foundation/Task.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QNetworkReply;

namespace penwick {

// Waits for `reply` to finish while keeping at most `limit` + 1 bytes of its body: as soon as more
// than `limit` bytes have arrived the transfer is aborted, so a body longer than the limit comes
// back exactly `limit` + 1 bytes long and no more is read. `reserve` bytes are set aside first.
Task<QByteArray> readCappedBody(QNetworkReply* reply, qint64 limit, qint64 reserve = 0);

// Why a finished `reply` whose body came to `received` bytes is not whole, or none when it is: a
// transfer error after the headers (the connection dropped, a chunked body left unfinished), or
// fewer or more bytes than the Content-Length of a body that was not re-encoded on the way.
std::optional<QString> incompleteTransfer(const QNetworkReply* reply, qint64 received);

} // namespace penwick
