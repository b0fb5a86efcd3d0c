#pragma once

#include "model/SyncedModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class Template;

// A collection: a named, coloured group of templates in a workspace's library.
class TemplateCategory final : public SyncedModel<TemplateCategory> {
public:
    // Stored properties in schema order.
    enum Property {
        Name,
        ColorHex,
        HeaderColorHex,
        IsExpanded,
        SortOrder,
        Templates,
        CreatedAt,
        FirestoreId,
        OrgId,
        TeamId,
        CreatedBy,
        UpdatedAt,
        SyncVersion,
        SyncStateField,
        LastSyncedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    TemplateCategory();

    static std::shared_ptr<TemplateCategory> create(const QString& name, const QString& colorHex,
                                                    const QString& headerColorHex, bool isExpanded,
                                                    qint64 sortOrder,
                                                    const std::optional<QString>& orgId);

    QString name() const { return text(Name); }
    void setName(const QString& value) { setValue(Name, value); }
    QString colorHex() const { return text(ColorHex); }
    void setColorHex(const QString& value) { setValue(ColorHex, value); }
    QString headerColorHex() const { return text(HeaderColorHex); }
    void setHeaderColorHex(const QString& value) { setValue(HeaderColorHex, value); }
    bool isExpanded() const { return boolean(IsExpanded); }
    void setIsExpanded(bool value) { setValue(IsExpanded, value); }
    qint64 sortOrder() const { return integer(SortOrder); }
    void setSortOrder(qint64 value) { setValue(SortOrder, value); }
    std::vector<std::shared_ptr<Template>> templates() const;
    // templates().size(), counted by the store without reading the templates where it can.
    qint64 templateCount() const { return relatedCount(Templates); }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    std::optional<QString> teamId() const { return optionalText(TeamId); }
    void setTeamId(const std::optional<QString>& value) { setValue(TeamId, toVariant(value)); }
    std::optional<QDateTime> updatedAt() const { return optionalDate(UpdatedAt); }
    void setUpdatedAt(const std::optional<QDateTime>& value) {
        setValue(UpdatedAt, toVariant(value));
    }

    // The collection's templates by ascending sortOrder; equal orders keep the relation's order.
    std::vector<std::shared_ptr<Template>> sortedTemplates() const;
};

} // namespace penwick
