#pragma once

#include "platform/store/Schema.h"

#include <QVariant>

namespace penwick {

class SqliteStatement;

// How attribute values are held in memory, bound into SQL and read back. Dates are stored as
// milliseconds since the epoch (UTC), UUIDs as text without braces, booleans as 0 and 1.
namespace StoreValue {

// The canonical in-memory form of `value` for `type`; an invalid QVariant stays none.
QVariant canonical(AttributeType type, const QVariant& value);
bool equal(AttributeType type, const QVariant& a, const QVariant& b);
// Orders as the store's SQL does: none first, text by code point, dates by instant.
int compare(AttributeType type, const QVariant& a, const QVariant& b);
void bind(SqliteStatement& stmt, int index, AttributeType type, const QVariant& value);
QVariant read(const SqliteStatement& stmt, int column, AttributeType type);

} // namespace StoreValue

} // namespace penwick
