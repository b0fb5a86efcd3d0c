#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <functional>

namespace penwick {

class EntityDescription;

// Identity of a stored record: its type and its row. A record gets one when it is inserted into a
// context and keeps it for life; records equal and hash by it, never by their field values.
struct PersistentIdentifier {
    const EntityDescription* entity = nullptr;
    qint64 rowId = 0;

    bool isValid() const { return entity != nullptr && rowId > 0; }
    friend bool operator==(const PersistentIdentifier&, const PersistentIdentifier&) = default;
};

inline size_t qHash(const PersistentIdentifier& id, size_t seed = 0) {
    return qHashMulti(seed, quintptr(id.entity), id.rowId);
}

} // namespace penwick

template <> struct std::hash<penwick::PersistentIdentifier> {
    size_t operator()(const penwick::PersistentIdentifier& id) const noexcept {
        return penwick::qHash(id);
    }
};
