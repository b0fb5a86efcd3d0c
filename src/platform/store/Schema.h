#pragma once

#include "platform/store/StoredValues.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace penwick {

class Clock;
class PersistentModel;
class EntityDescription;

// The stored kinds of an attribute. A value travels as a QVariant of the matching Qt type
// (QString, qint64, double, bool, QDateTime, QByteArray, QUuid); an invalid QVariant is "none".
enum class AttributeType { Text, Integer, Real, Bool, Date, Bytes, Uuid };

enum class DeleteRule { Nullify, Cascade };

// How an attribute gets its declared default: one fixed value, or a fresh value made for every
// record (the present time, a new random id).
struct DefaultValue {
    QVariant fixed;
    std::function<QVariant()> make; // when set, `fixed` is not used
};
using EntityAccessor = const EntityDescription& (*)();

// Where records read "now" for their date defaults. Tests install their own clock for a scope.
class ModelClock {
public:
    static const Clock& current();
    static QDateTime now();

    class Override {
    public:
        explicit Override(const Clock& clock);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        const Clock* m_previous;
    };
};

namespace StoreDefaults {
DefaultValue constant(QVariant value);
DefaultValue currentDate();
DefaultValue newUuid();
} // namespace StoreDefaults

// One stored property of a record type: an attribute, the to-one side of a relation (a column
// holding the target's row) or the to-many side (derived from the inverse to-one).
struct PropertyDescription {
    enum class Kind { Attribute, ToOne, ToMany };

    static PropertyDescription attribute(QString name, AttributeType type, DefaultValue value);
    // An optional attribute whose declared default is none.
    static PropertyDescription optional(QString name, AttributeType type);
    static PropertyDescription toOne(QString name, EntityAccessor target, QString inverse);
    static PropertyDescription toMany(QString name, EntityAccessor target, QString inverse,
                                      DeleteRule rule);
    PropertyDescription unique() &&;

    bool isAttribute() const { return kind == Kind::Attribute; }
    bool hasColumn() const { return kind != Kind::ToMany; }
    // The declared default in its stored kind; none for an optional attribute or a relation.
    QVariant makeDefault() const;

    QString name;
    Kind kind = Kind::Attribute;
    AttributeType type = AttributeType::Text;
    bool isOptional = false;
    bool isUnique = false;
    DefaultValue defaultValue;
    EntityAccessor target = nullptr;
    QString inverse;
    DeleteRule deleteRule = DeleteRule::Nullify;
};

// A record type: its name, its ordered properties, its unique keys and how to build a fresh
// record of it (with every declared default written).
class EntityDescription {
public:
    using Factory = std::function<std::shared_ptr<PersistentModel>()>;

    // `compoundKeys` lists further unique keys made of several properties.
    EntityDescription(QString name, std::vector<PropertyDescription> properties, Factory factory,
                      std::vector<QStringList> compoundKeys = {});

    const QString& name() const { return m_name; }
    const std::vector<PropertyDescription>& properties() const { return m_properties; }
    const PropertyDescription& property(int index) const { return m_properties.at(index); }
    int propertyCount() const { return int(m_properties.size()); }
    // -1 when the type has no such property.
    int indexOf(const QString& name) const;
    // Every unique key as property indices: single unique attributes first, then compound keys.
    const std::vector<std::vector<int>>& uniqueKeys() const { return m_uniqueKeys; }
    // Whether property `index` is part of any unique key.
    bool isKeyPart(int index) const { return m_keyParts.at(index); }
    // The index of the inverse property on the target type of relation `index`.
    int inverseIndex(int index) const;
    // Where relation `index` stands among the relations of its kind (to-one or to-many); -1 for
    // an attribute. Records keep the state of each kind of relation in that order.
    int relationSlot(int index) const { return m_relationSlots.at(index); }
    int toOneCount() const { return m_toOneCount; }
    int toManyCount() const { return m_toManyCount; }
    std::shared_ptr<PersistentModel> make() const { return m_factory(); }
    // The attributes' fixed defaults, with room for every value a new record holds: a new record
    // starts as a copy and makes only the defaults made for each (a date, a random id).
    const StoredValues& fixedDefaults() const { return m_fixedDefaults; }
    // The attributes whose default is made for each record, in schema order.
    const std::vector<int>& madeDefaults() const { return m_madeDefaults; }
    // The stored columns after the row's own, in order: one for each property that is not a
    // to-many relation, with what reading and writing it needs, packed for a pass per row.
    struct Column {
        int property;
        AttributeType type;
        bool toOne;
        bool optional;
        bool scalar; // a number or truth value, held in eight bytes
    };
    const std::vector<Column>& columns() const { return m_columns; }

private:
    QString m_name;
    std::vector<PropertyDescription> m_properties;
    Factory m_factory;
    std::vector<std::vector<int>> m_uniqueKeys;
    std::vector<bool> m_keyParts;
    std::vector<int> m_relationSlots;
    int m_toOneCount = 0;
    int m_toManyCount = 0;
    mutable std::vector<int> m_inverseIndices;
    StoredValues m_fixedDefaults;
    std::vector<int> m_madeDefaults;
    std::vector<Column> m_columns;
};

// Version of a schema; stored in the file so later releases can migrate it.
struct SchemaVersion {
    int major = 1;
    int minor = 0;
    int patch = 0;
    int storedValue() const { return major * 1000000 + minor * 1000 + patch; }
};

class Schema {
public:
    Schema(std::vector<const EntityDescription*> entities, SchemaVersion version);

    const std::vector<const EntityDescription*>& entities() const { return m_entities; }
    const SchemaVersion& version() const { return m_version; }
    bool contains(const EntityDescription& entity) const;

private:
    std::vector<const EntityDescription*> m_entities;
    SchemaVersion m_version;
};

} // namespace penwick
