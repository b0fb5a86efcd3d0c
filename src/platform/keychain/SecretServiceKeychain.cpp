#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace penwick {

using namespace keychainstatus;

namespace {

int statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return kSuccess;
    case QKeychain::EntryNotFound:
        return kItemNotFound;
    case QKeychain::CouldNotDeleteEntry:
        return kInternalComponent;
    case QKeychain::AccessDeniedByUser:
        return kUserCanceled;
    case QKeychain::AccessDenied:
        return kAuthFailed;
    case QKeychain::NoBackendAvailable:
        return kNotAvailable;
    case QKeychain::NotImplemented:
        return kUnimplemented;
    case QKeychain::OtherError:
        break;
    }
    return kInternalComponent;
}

template <typename JobT> void prepare(JobT& job, const QString& account) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
}

// Values are stored base64-encoded: the backends differ in how they keep raw bytes (some as
// text), and text survives all of them; a prefix marks the encoding so the reader can tell.
const QByteArray kEncodingPrefix = QByteArrayLiteral("pwk1:");

QByteArray encodeValue(const QByteArray& data) {
    return kEncodingPrefix + data.toBase64();
}

std::optional<QByteArray> decodeValue(const QByteArray& stored) {
    if (!stored.startsWith(kEncodingPrefix)) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(stored.mid(kEncodingPrefix.size()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

} // namespace

Task<KeychainReadResult> SecretServiceKeychain::read(QString service, QString account) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service);
    prepare(*job, account);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    KeychainReadResult result;
    result.status = statusOf(job->error());
    if (!result.ok()) {
        result.message = job->errorString();
        co_return result;
    }
    const auto value = decodeValue(job->binaryData());
    if (!value) {
        result.status = kDecodeFailed;
        result.message = QStringLiteral("The stored value is not in the expected form.");
        co_return result;
    }
    result.data = *value;
    co_return result;
}

Task<KeychainResult> SecretServiceKeychain::write(QString service, QString account,
                                                  QByteArray data) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service);
    prepare(*job, account);
    job->setBinaryData(encodeValue(data));
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return KeychainResult{statusOf(job->error()),
                             job->error() == QKeychain::NoError ? QString() : job->errorString()};
}

Task<KeychainResult> SecretServiceKeychain::add(QString service, QString account, QByteArray data) {
    const auto existing = co_await read(service, account);
    if (existing.ok() || existing.status == kDecodeFailed) {
        co_return KeychainResult{kDuplicateItem, {}};
    }
    if (existing.status != kItemNotFound) {
        co_return KeychainResult{existing.status, existing.message};
    }
    co_return co_await write(service, account, data);
}

Task<KeychainResult> SecretServiceKeychain::update(QString service, QString account,
                                                   QByteArray data) {
    const auto existing = co_await read(service, account);
    if (existing.status == kItemNotFound) {
        co_return KeychainResult{kItemNotFound, {}};
    }
    if (!existing.ok() && existing.status != kDecodeFailed) {
        co_return KeychainResult{existing.status, existing.message};
    }
    co_return co_await write(service, account, data);
}

Task<KeychainResult> SecretServiceKeychain::remove(QString service, QString account) {
    // The Secret Service deletes a missing item without complaint; callers need to know.
    const auto existing = co_await read(service, account);
    if (existing.status == kItemNotFound) {
        co_return KeychainResult{kItemNotFound, {}};
    }
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service);
    prepare(*job, account);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return KeychainResult{statusOf(job->error()),
                             job->error() == QKeychain::NoError ? QString() : job->errorString()};
}

} // namespace penwick
