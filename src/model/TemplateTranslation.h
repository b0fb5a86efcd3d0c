#pragma once

#include "model/SyncedModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class Template;

// A stored translation of a template into one language.
class TemplateTranslation final : public SyncedModel<TemplateTranslation> {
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
};

} // namespace penwick
