#pragma once

#include "foundation/Task.h"

#include <QByteArray>
#include <QString>

namespace penwick {

// Status codes of keychain calls. The numbers are the ones the product's logs and errors have
// always used, so a status reads the same whatever backend produced it.
namespace keychainstatus {
inline constexpr int kSuccess = 0;
inline constexpr int kItemNotFound = -25300;
inline constexpr int kDuplicateItem = -25299;
inline constexpr int kAuthFailed = -25293;
inline constexpr int kMissingEntitlement = -34018;
inline constexpr int kDecodeFailed = -26275;
inline constexpr int kInteractionNotAllowed = -25308;
inline constexpr int kNotAvailable = -25291;
inline constexpr int kUserCanceled = -128;
inline constexpr int kAllocateFailed = -108;
inline constexpr int kDiskFull = -34;
inline constexpr int kPermissionDenied = -61;
inline constexpr int kInvalidParam = -50;
inline constexpr int kUnimplemented = -4;
inline constexpr int kInternalComponent = -26276;

// The short name of a status ("itemNotFound"); for a status outside the table the platform's
// message for it, else "unknown".
QString name(int status);
// What a user can do about a failed call, as a sentence for the end of an error message: a
// locked keyring and a missing one say how to go on, anything else names the status.
QString advice(int status);
} // namespace keychainstatus

struct KeychainResult {
    int status = keychainstatus::kSuccess;
    QString message; // the backend's own words when it failed
    bool ok() const { return status == keychainstatus::kSuccess; }
};

struct KeychainReadResult : KeychainResult {
    QByteArray data;
};

// The system keychain seam: generic secrets addressed by service and account, values kept as
// raw bytes. Every secret of the app goes through it.
class Keychain {
public:
    virtual ~Keychain() = default;
    virtual Task<KeychainReadResult> read(QString service, QString account) = 0;
    // Fails with kDuplicateItem when the item exists.
    virtual Task<KeychainResult> add(QString service, QString account, QByteArray data) = 0;
    // Replaces the value of an existing item; kItemNotFound when there is none.
    virtual Task<KeychainResult> update(QString service, QString account, QByteArray data) = 0;
    // kItemNotFound when there is no such item.
    virtual Task<KeychainResult> remove(QString service, QString account) = 0;
    // Removes every item of `service` and of the services named under it ("<service>.…"),
    // whatever their accounts: what a reset of the program's data needs. Succeeds when nothing
    // of it is left (also when there was nothing); an item that could not be removed makes it
    // fail with the reason. A keychain that cannot enumerate its items answers kUnimplemented.
    virtual Task<KeychainResult> removeAll(QString service);
};

// Whether an item's service is `service` or one named under it.
bool keychainServiceWithin(const QString& itemService, const QString& service);

} // namespace penwick
