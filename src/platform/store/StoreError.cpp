#include "platform/store/StoreError.h"

namespace penwick {

namespace {

QString messageFor(StoreError::Code code) {
    switch (code) {
    case StoreError::OpenFailed:
    case StoreError::IncompatibleStore:
        return QStringLiteral("Penwick could not open its library. Quit and reopen Penwick.");
    case StoreError::NewerStore:
        return QStringLiteral(
            "Your library was saved by a newer Penwick. Update Penwick to open it.");
    case StoreError::ReadOnly:
        return QStringLiteral("Your library cannot be saved right now. Quit and reopen Penwick.");
    case StoreError::FetchFailed:
        return QStringLiteral("Penwick could not read your library. Try again.");
    case StoreError::SaveFailed:
    case StoreError::KeyConflict:
        return QStringLiteral("Your changes could not be saved. Try again.");
    case StoreError::InvalidOperation:
        return QStringLiteral("Something went wrong with your library. Try again.");
    case StoreError::Busy:
        return QStringLiteral("Your library is in use by another program. Try again.");
    }
    return {};
}

} // namespace

StoreError::StoreError(Code code, QString detail)
    : Error(QStringLiteral("penwick.store"), code, messageFor(code)), m_detail(std::move(detail)) {}

} // namespace penwick
