#include "model/SyncedModel.h"

namespace penwick::SyncFields {

using P = PropertyDescription;

PropertyDescription firestoreId() {
    return P::optional(QStringLiteral("firestoreId"), AttributeType::Text);
}

PropertyDescription orgId() {
    return P::optional(QStringLiteral("orgId"), AttributeType::Text);
}

PropertyDescription createdBy() {
    return P::optional(QStringLiteral("createdBy"), AttributeType::Text);
}

PropertyDescription syncVersion() {
    return P::attribute(QStringLiteral("syncVersion"), AttributeType::Integer,
                        StoreDefaults::constant(qint64(0)));
}

PropertyDescription syncState() {
    return P::attribute(QStringLiteral("syncState"), AttributeType::Text,
                        StoreDefaults::constant(rawValue(SyncState::local)));
}

PropertyDescription lastSyncedAt() {
    return P::optional(QStringLiteral("lastSyncedAt"), AttributeType::Date);
}

std::vector<PropertyDescription> appendedTo(std::vector<PropertyDescription> properties) {
    for (auto make : {firestoreId, orgId, createdBy, syncVersion, syncState, lastSyncedAt}) {
        properties.push_back(make());
    }
    return properties;
}

} // namespace penwick::SyncFields
