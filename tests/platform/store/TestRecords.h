#pragma once

// Small record types that exercise every feature of the store engine.

#include "platform/store/PersistentModel.h"

namespace penwick::test {

class Item;
class Book;

class Folder final : public PersistentModel {
public:
    enum Property { Name, SortOrder, CreatedAt, Items, Note };
    static const EntityDescription& entityDescription();
    static std::shared_ptr<Folder> make() { return std::make_shared<Folder>(); }
    Folder() : PersistentModel(entityDescription()) {}

    QString name() const { return text(Name); }
    void setName(const QString& v) { setValue(Name, v); }
    qint64 sortOrder() const { return integer(SortOrder); }
    void setSortOrder(qint64 v) { setValue(SortOrder, v); }
    QDateTime createdAt() const { return date(CreatedAt); }
    std::vector<std::shared_ptr<Item>> items() const { return relatedManyAs<Item>(Items); }
};

class Item final : public PersistentModel {
public:
    enum Property { Title, Rank, FolderRef, Data, StableId, Flag, OrgId, CreatedAt };
    static const EntityDescription& entityDescription();
    static std::shared_ptr<Item> make(const QString& title = {}, qint64 rank = 0) {
        auto item = std::make_shared<Item>();
        item->setTitle(title);
        item->setRank(rank);
        return item;
    }
    Item() : PersistentModel(entityDescription()) {}

    QString title() const { return text(Title); }
    void setTitle(const QString& v) { setValue(Title, v); }
    qint64 rank() const { return integer(Rank); }
    void setRank(qint64 v) { setValue(Rank, v); }
    std::shared_ptr<Folder> folder() const { return relatedOneAs<Folder>(FolderRef); }
    void setFolder(const std::shared_ptr<Folder>& f) { setRelatedOne(FolderRef, f); }
    std::optional<QByteArray> data() const { return optionalBytes(Data); }
    void setData(const std::optional<QByteArray>& v) { setValue(Data, toVariant(v)); }
    QUuid stableId() const { return uuid(StableId); }
    bool flag() const { return boolean(Flag); }
    void setFlag(bool v) { setValue(Flag, v); }
    std::optional<QString> orgId() const { return optionalText(OrgId); }
    void setOrgId(const std::optional<QString>& v) { setValue(OrgId, toVariant(v)); }
    QDateTime createdAt() const { return date(CreatedAt); }
};

class Account final : public PersistentModel {
public:
    enum Property { Uid, Name, Level };
    static const EntityDescription& entityDescription();
    static std::shared_ptr<Account> make(const QString& uid, const QString& name) {
        auto a = std::make_shared<Account>();
        a->setValue(Uid, uid);
        a->setValue(Name, name);
        return a;
    }
    Account() : PersistentModel(entityDescription()) {}
    QString uid() const { return text(Uid); }
    void setUid(const QString& v) { setValue(Uid, v); }
    QString name() const { return text(Name); }
    qint64 level() const { return integer(Level); }
};

class Membership final : public PersistentModel {
public:
    enum Property { Org, User, Role };
    static const EntityDescription& entityDescription();
    static std::shared_ptr<Membership> make(const QString& org, const QString& user,
                                            const QString& role) {
        auto m = std::make_shared<Membership>();
        m->setValue(Org, org);
        m->setValue(User, user);
        m->setValue(Role, role);
        return m;
    }
    Membership() : PersistentModel(entityDescription()) {}
    QString role() const { return text(Role); }
};

class Shelf final : public PersistentModel {
public:
    enum Property { Label, Books };
    static const EntityDescription& entityDescription();
    Shelf() : PersistentModel(entityDescription()) {}
    std::vector<std::shared_ptr<Book>> books() const { return relatedManyAs<Book>(Books); }
};

class Book final : public PersistentModel {
public:
    enum Property { Title, ShelfRef };
    static const EntityDescription& entityDescription();
    Book() : PersistentModel(entityDescription()) {}
    std::shared_ptr<Shelf> shelf() const { return relatedOneAs<Shelf>(ShelfRef); }
    void setShelf(const std::shared_ptr<Shelf>& s) { setRelatedOne(ShelfRef, s); }
};

// Account as an older release stored it, before it had a level.
class LegacyAccount final : public PersistentModel {
public:
    static const EntityDescription& entityDescription();
    LegacyAccount() : PersistentModel(entityDescription()) {}
};

// The schema of the test records; `withLevel` false is the older layout without Account.level.
Schema testSchema(bool withLevel = true, SchemaVersion version = {1, 0, 0});

} // namespace penwick::test
