#pragma once

#include "model/ModelEnums.h"
#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class Template;

// A stored translation of a template into one language.
class TemplateTranslation final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        TemplateRef,
        LanguageCode,
        LanguageName,
        SourceVersionNumber,
        PlainBody,
        RichBody,
        AnnotationsData,
        CreatedAt,
        UpdatedAt,
        FirestoreId,
        OrgId,
        CreatedBy,
        SyncVersion,
        SyncStateField,
        LastSyncedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    TemplateTranslation();

    std::shared_ptr<Template> parentTemplate() const;
    void setParentTemplate(const std::shared_ptr<Template>& value);
    QString languageCode() const { return text(LanguageCode); }
    void setLanguageCode(const QString& value) { setValue(LanguageCode, value); }
    QString languageName() const { return text(LanguageName); }
    void setLanguageName(const QString& value) { setValue(LanguageName, value); }
    qint64 sourceVersionNumber() const { return integer(SourceVersionNumber); }
    void setSourceVersionNumber(qint64 value) { setValue(SourceVersionNumber, value); }
    QString plainBody() const { return text(PlainBody); }
    void setPlainBody(const QString& value) { setValue(PlainBody, value); }
    std::optional<QByteArray> richBody() const { return optionalBytes(RichBody); }
    void setRichBody(const std::optional<QByteArray>& value) {
        setValue(RichBody, toVariant(value));
    }
    std::optional<QByteArray> annotationsData() const { return optionalBytes(AnnotationsData); }
    void setAnnotationsData(const std::optional<QByteArray>& value) {
        setValue(AnnotationsData, toVariant(value));
    }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    std::optional<QDateTime> updatedAt() const { return optionalDate(UpdatedAt); }
    void setUpdatedAt(const std::optional<QDateTime>& value) {
        setValue(UpdatedAt, toVariant(value));
    }
    std::optional<QString> firestoreId() const { return optionalText(FirestoreId); }
    void setFirestoreId(const std::optional<QString>& value) {
        setValue(FirestoreId, toVariant(value));
    }
    std::optional<QString> orgId() const { return optionalText(OrgId); }
    void setOrgId(const std::optional<QString>& value) { setValue(OrgId, toVariant(value)); }
    std::optional<QString> createdBy() const { return optionalText(CreatedBy); }
    void setCreatedBy(const std::optional<QString>& value) {
        setValue(CreatedBy, toVariant(value));
    }
    qint64 syncVersion() const { return integer(SyncVersion); }
    void setSyncVersion(qint64 value) { setValue(SyncVersion, value); }
    SyncState syncState() const {
        return fromRawValue<SyncState>(text(SyncStateField)).value_or(SyncState::local);
    }
    void setSyncState(SyncState value) { setValue(SyncStateField, rawValue(value)); }
    std::optional<QDateTime> lastSyncedAt() const { return optionalDate(LastSyncedAt); }
    void setLastSyncedAt(const std::optional<QDateTime>& value) {
        setValue(LastSyncedAt, toVariant(value));
    }
};

} // namespace penwick
