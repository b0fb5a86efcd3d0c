#pragma once

#include "platform/cloud/DocumentFields.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace penwick::documentjson {

// The hosted document database's typed JSON values, mapped both ways without loss of kind:
//   nullValue <-> null          booleanValue <-> bool        integerValue ("123") <-> integer
//   doubleValue <-> double      stringValue <-> string       bytesValue (base64) <-> bytes
//   timestampValue (RFC 3339) <-> date-time (to the millisecond, which is what a date-time holds)
//   arrayValue {values} <-> array                mapValue {fields} <-> map with string keys
// Decoding a value of another kind (references, geo points, anything new) or a malformed one
// throws DocumentDatabaseError(Internal): a field is never dropped in silence. Encoding a
// transform, an undefined value or a map with a non-string key throws
// DocumentDatabaseError(InvalidArgument).
QJsonObject encodeValue(const FieldValue& value);
FieldValue decodeValue(const QJsonValue& value);
QJsonObject encodeFields(const DocumentFields& fields);
DocumentFields decodeFields(const QJsonValue& fields);

QString formatTimestamp(const QDateTime& when);
// Accepts "Z" or a numeric offset and 0 to 9 fractional digits.
std::optional<QDateTime> parseTimestamp(const QString& text);

// A top-level field name as a field path: plain names as they are, others in backquotes.
QString fieldPath(const QString& name);
// The reverse of fieldPath for one segment; nothing for a nested path.
std::optional<QString> fieldName(const QString& path);

} // namespace penwick::documentjson
