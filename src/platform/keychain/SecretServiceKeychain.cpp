#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoro/QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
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
        // A read does not see an item of a locked keyring, and no delete reaches it: it stays.
        if (co_await isLocked(service, account)) {
            co_return KeychainResult{kInteractionNotAllowed,
                                     QStringLiteral("The item could not be removed because its "
                                                    "keyring is locked.")};
        }
        co_return KeychainResult{kItemNotFound, {}};
    }
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service);
    prepare(*job, account);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return KeychainResult{statusOf(job->error()),
                             job->error() == QKeychain::NoError ? QString() : job->errorString()};
}

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");

using Attributes = QMap<QString, QString>;

// One method call on the session bus, awaited on the event loop.
Task<QDBusMessage> callBus(QDBusMessage message) {
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(pending);
    if (!watcher->isFinished()) {
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    }
    co_return watcher->reply();
}

// The Secret Service's SearchItems for `attributes`: its answer holds the unlocked items' paths,
// then the locked ones'.
Task<QDBusMessage> searchItems(Attributes attributes) {
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        kSecrets, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributes);
    co_return co_await callBus(search);
}

QList<QDBusObjectPath> pathsOf(const QVariant& value) {
    QList<QDBusObjectPath> out;
    value.value<QDBusArgument>() >> out;
    return out;
}

} // namespace

Task<bool> SecretServiceKeychain::isLocked(QString service, QString account) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        co_return false;
    }
    const Attributes item{{QStringLiteral("server"), service}, {QStringLiteral("user"), account}};
    const QDBusMessage found = co_await searchItems(item);
    const bool answered =
        found.type() == QDBusMessage::ReplyMessage && found.arguments().size() == 2;
    co_return answered && !pathsOf(found.arguments().at(1)).isEmpty();
}

Task<KeychainResult> SecretServiceKeychain::removeAll(QString service) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        co_return KeychainResult{kNotAvailable, QStringLiteral("There is no D-Bus session.")};
    }
    // No attributes: every item, filtered below, since the search matches attributes exactly.
    const Attributes every;
    const QDBusMessage found = co_await searchItems(every);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2) {
        co_return KeychainResult{kNotAvailable, found.errorMessage()};
    }
    int left = 0;
    QString lastError;
    const auto serviceOf = [](const QDBusObjectPath& item) -> Task<std::optional<QString>> {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kSecrets, item.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Attributes");
        const QDBusMessage reply = co_await callBus(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            co_return std::nullopt;
        }
        Attributes attributes;
        reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>() >>
            attributes;
        if (!attributes.contains(QStringLiteral("server")) ||
            !attributes.contains(QStringLiteral("user"))) {
            co_return std::nullopt;
        }
        co_return attributes.value(QStringLiteral("server"));
    };
    for (const QDBusObjectPath& item : pathsOf(found.arguments().at(1))) {
        const auto itemService = co_await serviceOf(item);
        if (itemService && keychainServiceWithin(*itemService, service)) {
            ++left; // locked: deleting would need the user to unlock it
        }
    }
    for (const QDBusObjectPath& item : pathsOf(found.arguments().at(0))) {
        const auto itemService = co_await serviceOf(item);
        if (!itemService || !keychainServiceWithin(*itemService, service)) {
            continue;
        }
        const QDBusMessage erase = co_await callBus(QDBusMessage::createMethodCall(
            kSecrets, item.path(), QStringLiteral("org.freedesktop.Secret.Item"),
            QStringLiteral("Delete")));
        const bool deleted =
            erase.type() == QDBusMessage::ReplyMessage && !erase.arguments().isEmpty() &&
            erase.arguments().first().value<QDBusObjectPath>().path() == QLatin1String("/");
        if (!deleted) {
            ++left;
            lastError = erase.errorMessage();
        }
    }
    if (left > 0) {
        co_return KeychainResult{
            kInteractionNotAllowed,
            lastError.isEmpty()
                ? QStringLiteral("%1 item(s) could not be removed because their keyring is "
                                 "locked. Unlock the keyring and try again.")
                      .arg(left)
                : QStringLiteral("%1 item(s) could not be removed: %2").arg(left).arg(lastError)};
    }
    co_return KeychainResult{};
}

} // namespace penwick
