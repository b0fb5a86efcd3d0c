#include "platform/keychain/Keychain.h"

#include <cstring>

namespace penwick::keychainstatus {

QString name(int status) {
    switch (status) {
    case kSuccess:
        return QStringLiteral("success");
    case kItemNotFound:
        return QStringLiteral("itemNotFound");
    case kDuplicateItem:
        return QStringLiteral("duplicateItem");
    case kAuthFailed:
        return QStringLiteral("authFailed");
    case kMissingEntitlement:
        return QStringLiteral("missingEntitlement");
    case kDecodeFailed:
        return QStringLiteral("decodeFailed");
    case kInteractionNotAllowed:
        return QStringLiteral("interactionNotAllowed");
    case kNotAvailable:
        return QStringLiteral("notAvailable");
    case kUserCanceled:
        return QStringLiteral("userCanceled");
    case kAllocateFailed:
        return QStringLiteral("allocateFailed");
    case kDiskFull:
        return QStringLiteral("diskFull");
    case kPermissionDenied:
        return QStringLiteral("permissionDenied");
    case kInvalidParam:
        return QStringLiteral("invalidParam");
    case kUnimplemented:
        return QStringLiteral("Function or operation not implemented.");
    case kInternalComponent:
        return QStringLiteral("An internal component failed.");
    default:
        return QStringLiteral("unknown");
    }
}

QString advice(int status) {
    switch (status) {
    case kInteractionNotAllowed:
    case kAuthFailed:
    case kUserCanceled:
        return QStringLiteral("The keyring is locked: unlock it and try again.");
    case kNotAvailable:
        return QStringLiteral("No keyring is running: start your desktop's keyring (such as "
                              "GNOME Keyring) and try again.");
    default:
        return QStringLiteral("The keyring answered \"%1\".").arg(name(status));
    }
}

} // namespace penwick::keychainstatus

namespace penwick {

Task<KeychainResult> Keychain::removeAll(QString) {
    co_return KeychainResult{keychainstatus::kUnimplemented,
                             QStringLiteral("This keychain cannot list its items.")};
}

bool keychainServiceWithin(const QString& itemService, const QString& service) {
    return !service.isEmpty() &&
           (itemService == service || itemService.startsWith(service + QLatin1Char('.')));
}

} // namespace penwick
