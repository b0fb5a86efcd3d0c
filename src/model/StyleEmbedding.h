#pragma once

#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// The stored embedding vector of one writing style, found by the style's stableId.
class StyleEmbedding final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        Id,
        StyleId,
        OrgId,
        ModelIdentifier,
        ModelVersion,
        Dimension,
        Vector,
        NativeScriptCode,
        NeedsReindex,
        UpdatedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    StyleEmbedding();

    QUuid id() const { return uuid(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QUuid styleId() const { return uuid(StyleId); }
    void setStyleId(const QUuid& value) { setValue(StyleId, value); }
    std::optional<QString> orgId() const { return optionalText(OrgId); }
    void setOrgId(const std::optional<QString>& value) { setValue(OrgId, toVariant(value)); }
    QString modelIdentifier() const { return text(ModelIdentifier); }
    void setModelIdentifier(const QString& value) { setValue(ModelIdentifier, value); }
    qint64 modelVersion() const { return integer(ModelVersion); }
    void setModelVersion(qint64 value) { setValue(ModelVersion, value); }
    qint64 dimension() const { return integer(Dimension); }
    void setDimension(qint64 value) { setValue(Dimension, value); }
    QByteArray vector() const { return bytes(Vector); }
    void setVector(const QByteArray& value) { setValue(Vector, value); }
    QString nativeScriptCode() const { return text(NativeScriptCode); }
    void setNativeScriptCode(const QString& value) { setValue(NativeScriptCode, value); }
    bool needsReindex() const { return boolean(NeedsReindex); }
    void setNeedsReindex(bool value) { setValue(NeedsReindex, value); }
    QDateTime updatedAt() const { return date(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }
};

} // namespace penwick
