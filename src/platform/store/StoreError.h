#pragma once

#include "foundation/Error.h"

namespace penwick {

// A failure of the local model store: opening, reading or saving.
class StoreError : public Error {
public:
    enum Code {
        OpenFailed = 1,
        IncompatibleStore,
        NewerStore,
        ReadOnly,
        FetchFailed,
        SaveFailed,
        InvalidOperation,
        // A write would give a record a unique key another record holds.
        KeyConflict,
        // Another connection, in this process or another, holds the file.
        Busy,
    };

    StoreError(Code code, QString detail);

    // The SQLite or engine description, for logs; never shown to the user.
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

} // namespace penwick
