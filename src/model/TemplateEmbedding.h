#pragma once

#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// The stored embedding vectors of one template, found by the template's stableId.
class TemplateEmbedding final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        Id,
        TemplateId,
        OrgId,
        TeamId,
        ModelIdentifier,
        ModelVersion,
        Dimension,
        VectorNative,
        VectorEnglish,
        NativeScriptCode,
        NeedsReindex,
        UpdatedAt,
        EnglishModelIdentifier,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    TemplateEmbedding();

    QUuid id() const { return uuid(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QUuid templateId() const { return uuid(TemplateId); }
    void setTemplateId(const QUuid& value) { setValue(TemplateId, value); }
    std::optional<QString> orgId() const { return optionalText(OrgId); }
    void setOrgId(const std::optional<QString>& value) { setValue(OrgId, toVariant(value)); }
    std::optional<QString> teamId() const { return optionalText(TeamId); }
    void setTeamId(const std::optional<QString>& value) { setValue(TeamId, toVariant(value)); }
    QString modelIdentifier() const { return text(ModelIdentifier); }
    void setModelIdentifier(const QString& value) { setValue(ModelIdentifier, value); }
    qint64 modelVersion() const { return integer(ModelVersion); }
    void setModelVersion(qint64 value) { setValue(ModelVersion, value); }
    qint64 dimension() const { return integer(Dimension); }
    void setDimension(qint64 value) { setValue(Dimension, value); }
    QByteArray vectorNative() const { return bytes(VectorNative); }
    void setVectorNative(const QByteArray& value) { setValue(VectorNative, value); }
    QByteArray vectorEnglish() const { return bytes(VectorEnglish); }
    void setVectorEnglish(const QByteArray& value) { setValue(VectorEnglish, value); }
    QString nativeScriptCode() const { return text(NativeScriptCode); }
    void setNativeScriptCode(const QString& value) { setValue(NativeScriptCode, value); }
    bool needsReindex() const { return boolean(NeedsReindex); }
    void setNeedsReindex(bool value) { setValue(NeedsReindex, value); }
    QDateTime updatedAt() const { return date(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }
    // The model that computed `vectorEnglish`; empty when there is none. Kept apart from
    // `modelIdentifier`, which names the model of `vectorNative`, so that a change of either
    // model is seen and vectors of different models are never compared.
    QString englishModelIdentifier() const { return text(EnglishModelIdentifier); }
    void setEnglishModelIdentifier(const QString& value) {
        setValue(EnglishModelIdentifier, value);
    }
};

} // namespace penwick
