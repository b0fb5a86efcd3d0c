#pragma once

#include "platform/store/Schema.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoredValues.h"

#include <QVariant>

#include <cstddef>
#include <string>
#include <vector>

namespace penwick {

// How attribute values are held in memory, bound into SQL and read back. Dates are stored as
// milliseconds since the epoch (UTC), UUIDs as text without braces, booleans as 0 and 1.
namespace StoreValue {

// The canonical in-memory form of `value` for `type`; an invalid QVariant stays none.
QVariant canonical(AttributeType type, const QVariant& value);
bool equal(AttributeType type, const QVariant& a, const QVariant& b);
// Agrees with equal(): equal values hash alike.
std::size_t hash(AttributeType type, const QVariant& value);
// Orders as the store's SQL does: none first, text by code point, dates by instant.
int compare(AttributeType type, const QVariant& a, const QVariant& b);
void bind(SqliteStatement& stmt, int index, AttributeType type, const QVariant& value);
// As bind() of values[property], read where it is held: a save binds every column of every row.
void bind(SqliteStatement& stmt, int index, AttributeType type, const StoredValues& values,
          int property);

// The last text read from each column of one statement, so that a value repeated from row to row
// (an organization id, a sync state) is shared by the records instead of decoded and stored again.
class RepeatedText {
public:
    QString read(int column, QByteArrayView utf8);

private:
    // A column that changed on this many rows in a row (a title, a body) is decoded without
    // keeping a copy to compare, and looked at again after kRowsUnkept rows.
    static constexpr int kChangesToStopKeeping = 4;
    static constexpr int kRowsUnkept = 64;
    struct Last {
        std::string utf8;
        QString text;
        int changes = 0;
    };
    std::vector<Last> m_columns;
};

QVariant read(const SqliteStatement& stmt, int column, AttributeType type);
// The value of a cell that is not NULL. `texts`, when given, shares text repeated from the
// previous row of the same statement.
QVariant readValue(const SqliteStatement::Cell& cell, int column, AttributeType type,
                   RepeatedText* texts);

} // namespace StoreValue

} // namespace penwick
