#include "platform/store/Schema.h"

#include "foundation/Clock.h"
#include "foundation/RandomUuid.h"
#include "platform/store/StoreValue.h"

#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace penwick {

namespace {
const Clock* g_modelClock = nullptr;
}

const Clock& ModelClock::current() {
    return g_modelClock ? *g_modelClock : SystemClock::instance();
}

QDateTime ModelClock::now() {
    // UTC without a clock of our own: local time costs a time-zone lookup on every record.
    return g_modelClock ? g_modelClock->currentDateTime() : QDateTime::currentDateTimeUtc();
}

ModelClock::Override::Override(const Clock& clock) : m_previous(g_modelClock) {
    g_modelClock = &clock;
}

ModelClock::Override::~Override() {
    g_modelClock = m_previous;
}

namespace StoreDefaults {

DefaultValue constant(QVariant value) {
    return {std::move(value), {}};
}

DefaultValue currentDate() {
    return {{}, [] { return QVariant(ModelClock::now()); }};
}

DefaultValue newUuid() {
    return {{}, [] { return QVariant(randomUuid()); }};
}

} // namespace StoreDefaults

PropertyDescription PropertyDescription::attribute(QString name, AttributeType type,
                                                   DefaultValue value) {
    PropertyDescription p;
    p.name = std::move(name);
    p.type = type;
    p.defaultValue = std::move(value);
    // Converted once here rather than for every record.
    p.defaultValue.fixed = StoreValue::canonical(type, p.defaultValue.fixed);
    return p;
}

QVariant PropertyDescription::makeDefault() const {
    if (defaultValue.make) {
        return StoreValue::canonical(type, defaultValue.make());
    }
    return defaultValue.fixed;
}

PropertyDescription PropertyDescription::optional(QString name, AttributeType type) {
    PropertyDescription p;
    p.name = std::move(name);
    p.type = type;
    p.isOptional = true;
    return p;
}

PropertyDescription PropertyDescription::toOne(QString name, EntityAccessor target,
                                               QString inverse) {
    PropertyDescription p;
    p.name = std::move(name);
    p.kind = Kind::ToOne;
    p.type = AttributeType::Integer;
    p.isOptional = true;
    p.target = target;
    p.inverse = std::move(inverse);
    return p;
}

PropertyDescription PropertyDescription::toMany(QString name, EntityAccessor target,
                                                QString inverse, DeleteRule rule) {
    PropertyDescription p;
    p.name = std::move(name);
    p.kind = Kind::ToMany;
    p.target = target;
    p.inverse = std::move(inverse);
    p.deleteRule = rule;
    return p;
}

PropertyDescription PropertyDescription::unique() && {
    isUnique = true;
    return std::move(*this);
}

EntityDescription::EntityDescription(QString name, std::vector<PropertyDescription> properties,
                                     Factory factory, std::vector<QStringList> compoundKeys)
    : m_name(std::move(name)), m_properties(std::move(properties)), m_factory(std::move(factory)),
      m_inverseIndices(m_properties.size(), -2) {
    for (int i = 0; i < propertyCount(); ++i) {
        if (m_properties[i].isUnique) {
            m_uniqueKeys.push_back({i});
        }
        switch (m_properties[i].kind) {
        case PropertyDescription::Kind::Attribute:
            m_relationSlots.push_back(-1);
            break;
        case PropertyDescription::Kind::ToOne:
            m_relationSlots.push_back(m_toOneCount++);
            break;
        case PropertyDescription::Kind::ToMany:
            m_relationSlots.push_back(m_toManyCount++);
            break;
        }
    }
    for (const QStringList& key : compoundKeys) {
        std::vector<int> indices;
        for (const QString& part : key) {
            const int index = indexOf(part);
            if (index < 0 || !m_properties[index].isAttribute()) {
                throw std::logic_error("unique key names an unknown attribute");
            }
            indices.push_back(index);
        }
        m_uniqueKeys.push_back(std::move(indices));
    }
    m_keyParts.assign(m_properties.size(), false);
    for (const std::vector<int>& key : m_uniqueKeys) {
        for (int index : key) {
            m_keyParts[index] = true;
        }
    }
    for (int i = 0; i < propertyCount(); ++i) {
        const PropertyDescription& p = m_properties[i];
        if (p.hasColumn()) {
            const bool toOne = p.kind == PropertyDescription::Kind::ToOne;
            m_columns.push_back(
                {i, p.type, toOne, p.isOptional,
                 !toOne && (p.type == AttributeType::Integer || p.type == AttributeType::Bool ||
                            p.type == AttributeType::Real)});
        }
    }
    m_fixedDefaults = StoredValues(propertyCount());
    int objects = 0;
    int scalars = 0;
    for (int i = 0; i < propertyCount(); ++i) {
        const PropertyDescription& p = m_properties[i];
        if (!p.isAttribute() || p.isOptional) {
            continue;
        }
        const bool scalar = p.type == AttributeType::Integer || p.type == AttributeType::Bool ||
                            p.type == AttributeType::Real;
        ++(scalar ? scalars : objects);
    }
    m_fixedDefaults.reserve(objects, scalars);
    for (int i = 0; i < propertyCount(); ++i) {
        const PropertyDescription& p = m_properties[i];
        if (!p.isAttribute()) {
            continue;
        }
        if (p.defaultValue.make) {
            m_madeDefaults.push_back(i);
        } else {
            m_fixedDefaults.set(i, p.defaultValue.fixed);
        }
    }
}

int EntityDescription::indexOf(const QString& name) const {
    for (int i = 0; i < propertyCount(); ++i) {
        if (m_properties[i].name == name) {
            return i;
        }
    }
    return -1;
}

int EntityDescription::inverseIndex(int index) const {
    int& cached = m_inverseIndices.at(index);
    if (cached == -2) {
        const PropertyDescription& p = m_properties.at(index);
        cached = p.target ? p.target().indexOf(p.inverse) : -1;
        if (cached < 0) {
            throw std::logic_error("relation without a matching inverse");
        }
    }
    return cached;
}

Schema::Schema(std::vector<const EntityDescription*> entities, SchemaVersion version)
    : m_entities(std::move(entities)), m_version(version) {}

bool Schema::contains(const EntityDescription& entity) const {
    return std::find(m_entities.begin(), m_entities.end(), &entity) != m_entities.end();
}

} // namespace penwick
