#pragma once

#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// The local copy of an organization; one per organization id.
class Organization final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        FirestoreId,
        Name,
        Slug,
        OwnerId,
        EncryptionKeyVersion,
        CreatedAt,
        UpdatedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    Organization();

    static std::shared_ptr<Organization> create(const QString& firestoreId, const QString& name,
                                                const QString& slug, const QString& ownerId,
                                                qint64 encryptionKeyVersion);

    QString firestoreId() const { return text(FirestoreId); }
    void setFirestoreId(const QString& value) { setValue(FirestoreId, value); }
    QString name() const { return text(Name); }
    void setName(const QString& value) { setValue(Name, value); }
    QString slug() const { return text(Slug); }
    void setSlug(const QString& value) { setValue(Slug, value); }
    QString ownerId() const { return text(OwnerId); }
    void setOwnerId(const QString& value) { setValue(OwnerId, value); }
    qint64 encryptionKeyVersion() const { return integer(EncryptionKeyVersion); }
    void setEncryptionKeyVersion(qint64 value) { setValue(EncryptionKeyVersion, value); }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return date(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }
};

} // namespace penwick
