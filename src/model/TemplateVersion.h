#pragma once

#include "model/SyncedModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class Template;

// A saved snapshot of a template's content, numbered, with an optional change note.
class TemplateVersion final : public SyncedModel<TemplateVersion> {
public:
    // Stored properties in schema order.
    enum Property {
        TemplateRef,
        VersionNumber,
        RichBody,
        PlainBody,
        Title,
        CreatedAt,
        ChangeNote,
        FirestoreId,
        OrgId,
        CreatedBy,
        SyncVersion,
        SyncStateField,
        LastSyncedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    TemplateVersion();

    static std::shared_ptr<TemplateVersion> create(const std::shared_ptr<Template>& parent,
                                                   qint64 versionNumber,
                                                   const std::optional<QByteArray>& richBody,
                                                   const QString& plainBody, const QString& title,
                                                   const std::optional<QString>& changeNote,
                                                   const std::optional<QString>& createdBy);

    std::shared_ptr<Template> parentTemplate() const;
    void setParentTemplate(const std::shared_ptr<Template>& value);
    qint64 versionNumber() const { return integer(VersionNumber); }
    void setVersionNumber(qint64 value) { setValue(VersionNumber, value); }
    std::optional<QByteArray> richBody() const { return optionalBytes(RichBody); }
    void setRichBody(const std::optional<QByteArray>& value) {
        setValue(RichBody, toVariant(value));
    }
    QString plainBody() const { return text(PlainBody); }
    void setPlainBody(const QString& value) { setValue(PlainBody, value); }
    QString title() const { return text(Title); }
    void setTitle(const QString& value) { setValue(Title, value); }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    std::optional<QString> changeNote() const { return optionalText(ChangeNote); }
    void setChangeNote(const std::optional<QString>& value) {
        setValue(ChangeNote, toVariant(value));
    }
};

} // namespace penwick
