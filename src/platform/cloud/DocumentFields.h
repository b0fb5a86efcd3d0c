#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace penwick {

// One value of a document: string, integer, double, bool, bytes, timestamp, map, array or null,
// carried as CBOR so each kind survives storage unchanged (bytes stay bytes, integers stay
// integers). Two write-only transforms exist besides: the server timestamp and the increment,
// which the database resolves at commit time and never stores as such.
using FieldValue = QCborValue;

// A document: field name to value.
using DocumentFields = QMap<QString, FieldValue>;

namespace fields {

FieldValue timestamp(const QDateTime& when);
FieldValue bytes(const QByteArray& data);
FieldValue map(const DocumentFields& fields);

// Transforms, valid only in writes.
FieldValue serverTimestamp();
FieldValue increment(qint64 by);
bool isServerTimestamp(const FieldValue& value);
std::optional<qint64> incrementAmount(const FieldValue& value);
bool isTransform(const FieldValue& value);

// Conversions between a field map and a CBOR map (nested maps keep string keys only).
QCborMap toCbor(const DocumentFields& fields);
DocumentFields fromCbor(const QCborMap& map);

// Typed readers: the value when it has exactly that kind, else nothing.
std::optional<QString> string(const DocumentFields& fields, const QString& key);
std::optional<qint64> integer(const DocumentFields& fields, const QString& key);
std::optional<QByteArray> data(const DocumentFields& fields, const QString& key);
std::optional<QDateTime> date(const DocumentFields& fields, const QString& key);

} // namespace fields
} // namespace penwick
