#pragma once

#include "model/SyncedModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class StyleChannelConnection;
class StyleSample;

// A writing style: a named set of samples of the user's writing, bound to channels.
class Style final : public SyncedModel<Style> {
public:
    // Stored properties in schema order.
    enum Property {
        StableId,
        Name,
        UsageCount,
        IsFavorite,
        IsActive,
        CreatedAt,
        UpdatedAt,
        ChannelConnections,
        Samples,
        CardSeed,
        CardColorHex,
        FirestoreId,
        OrgId,
        CreatedBy,
        SyncVersion,
        SyncStateField,
        LastSyncedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    Style();

    static std::shared_ptr<Style> create(const QString& name, qint64 usageCount, bool isFavorite,
                                         bool isActive, std::optional<qint64> cardSeed,
                                         const std::optional<QString>& cardColorHex,
                                         const std::optional<QString>& orgId,
                                         const std::optional<QString>& createdBy);

    QUuid stableId() const { return uuid(StableId); }
    void setStableId(const QUuid& value) { setValue(StableId, value); }
    QString name() const { return text(Name); }
    void setName(const QString& value) { setValue(Name, value); }
    qint64 usageCount() const { return integer(UsageCount); }
    void setUsageCount(qint64 value) { setValue(UsageCount, value); }
    bool isFavorite() const { return boolean(IsFavorite); }
    void setIsFavorite(bool value) { setValue(IsFavorite, value); }
    bool isActive() const { return boolean(IsActive); }
    void setIsActive(bool value) { setValue(IsActive, value); }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    std::optional<QDateTime> updatedAt() const { return optionalDate(UpdatedAt); }
    void setUpdatedAt(const std::optional<QDateTime>& value) {
        setValue(UpdatedAt, toVariant(value));
    }
    std::vector<std::shared_ptr<StyleChannelConnection>> channelConnections() const;
    std::vector<std::shared_ptr<StyleSample>> samples() const;
    std::optional<qint64> cardSeed() const { return optionalInteger(CardSeed); }
    void setCardSeed(const std::optional<qint64>& value) { setValue(CardSeed, toVariant(value)); }
    std::optional<QString> cardColorHex() const { return optionalText(CardColorHex); }
    void setCardColorHex(const std::optional<QString>& value) {
        setValue(CardColorHex, toVariant(value));
    }

    // The lower-cased name with every character that is no letter, mark or digit replaced by
    // "_", then "_" and the creation time in whole seconds since 1970.
    QString uniqueKey() const;
};

} // namespace penwick
