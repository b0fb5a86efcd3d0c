// The behaviour every record type relies on, checked on the file store and on the in-memory store.

#include "TestRecords.h"

#include "foundation/Clock.h"
#include "foundation/VirtualScheduler.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace penwick;
using namespace penwick::test;

namespace {

enum class StoreKind { File, Memory };

class ModelStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    ModelStoreContract() : m_clockOverride(m_clock) { open(); }

    void open(bool allowsSave = true) {
        m_container.reset();
        const auto configuration =
            GetParam() == StoreKind::File
                ? ModelConfiguration::file(m_dir.filePath(QStringLiteral("test.store")), allowsSave)
                : ModelConfiguration::inMemory(allowsSave);
        m_container = std::make_unique<ModelContainer>(testSchema(), configuration);
    }

    ModelContext& context() { return m_container->mainContext(); }
    // A second context sees only what was saved, as the next start of the program would.
    std::unique_ptr<ModelContext> freshContext() {
        return std::make_unique<ModelContext>(*m_container);
    }

    VirtualScheduler m_clock;
    ModelClock::Override m_clockOverride;
    QTemporaryDir m_dir;
    std::unique_ptr<ModelContainer> m_container;
};

std::vector<QString> titles(const std::vector<std::shared_ptr<Item>>& items) {
    std::vector<QString> out;
    for (const auto& item : items) {
        out.push_back(item->title());
    }
    return out;
}

TEST_P(ModelStoreContract, NewRecordHoldsDefaultsAndRestoredRecordHoldsStoredValues) {
    auto item = Item::make();
    EXPECT_EQ(item->title(), QString());
    EXPECT_EQ(item->rank(), 0);
    EXPECT_FALSE(item->flag());
    EXPECT_FALSE(item->data().has_value());
    EXPECT_FALSE(item->orgId().has_value());
    EXPECT_EQ(item->createdAt(), m_clock.currentDateTime());
    EXPECT_FALSE(item->stableId().isNull());
    EXPECT_NE(Item::make()->stableId(), item->stableId());

    item->setTitle(QStringLiteral("Hello"));
    item->setData(QByteArray("", 0));
    item->setOrgId(QString());
    context().insert(item);
    context().save();
    const QUuid stableId = item->stableId();
    const QDateTime createdAt = item->createdAt();

    // Restoring writes fresh defaults first; the stored values must win over them.
    m_clock.advanceSeconds(3600);
    auto other = freshContext();
    auto restored = other->fetch<Item>();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0]->title(), QStringLiteral("Hello"));
    EXPECT_EQ(restored[0]->stableId(), stableId);
    EXPECT_EQ(restored[0]->createdAt(), createdAt);
    // Empty bytes and empty text are values, not none.
    ASSERT_TRUE(restored[0]->data().has_value());
    EXPECT_TRUE(restored[0]->data()->isEmpty());
    ASSERT_TRUE(restored[0]->orgId().has_value());
    EXPECT_TRUE(restored[0]->orgId()->isEmpty());
}

// A restored record holds what was stored: it is not first given fresh defaults (a random id, a
// reading of the clock) that the stored values then replace.
TEST_P(ModelStoreContract, RestoringMakesNoDefaultThatTheStoredValuesReplace) {
    class CountingClock final : public Clock {
    public:
        QDateTime currentDateTime() const override {
            ++reads;
            return QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
        }
        mutable int reads = 0;
    } clock;
    ModelClock::Override counted(clock);
    for (int i = 0; i < 3; ++i) {
        context().insert(Item::make(QString::number(i)));
    }
    context().save();
    EXPECT_EQ(clock.reads, 3) << "one creation date for each new record";

    auto other = freshContext();
    EXPECT_EQ(other->fetch<Item>().size(), 3u);
    EXPECT_EQ(clock.reads, 3);
}

TEST_P(ModelStoreContract, IdentityIsThePersistentIdentifierNotTheFields) {
    auto a = context().insert(Item::make(QStringLiteral("same")));
    auto b = context().insert(Item::make(QStringLiteral("same")));
    context().save();
    EXPECT_NE(a->persistentModelID(), b->persistentModelID());
    auto again = context().record(a->persistentModelID());
    EXPECT_EQ(again, a); // one object per row and context

    auto other = freshContext();
    auto fetched = other->record(a->persistentModelID());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->persistentModelID(), a->persistentModelID());
    EXPECT_EQ(other->fetch<Item>().size(), 2u);
}

TEST_P(ModelStoreContract, UniqueKeyUpdatesTheStoredRecordInsteadOfAddingOne) {
    context().insert(Account::make(QStringLiteral("u1"), QStringLiteral("First")));
    context().save();

    auto other = freshContext();
    auto result = other->insert(Account::make(QStringLiteral("u1"), QStringLiteral("Second")));
    // An unsaved duplicate in the same context collapses too.
    auto third = other->insert(Account::make(QStringLiteral("u1"), QStringLiteral("Third")));
    EXPECT_EQ(result, third);
    other->insert(Account::make(QStringLiteral("u2"), QStringLiteral("Other")));
    other->save();

    auto check = freshContext();
    auto accounts = check->fetch<Account>(FetchDescriptor().sortedBy(QStringLiteral("uid")));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->name(), QStringLiteral("Third"));
    EXPECT_EQ(accounts[1]->uid(), QStringLiteral("u2"));
}

TEST_P(ModelStoreContract, CompoundUniqueKeyCollapsesOnlyTheWholeKey) {
    context().insert(
        Membership::make(QStringLiteral("o1"), QStringLiteral("u"), QStringLiteral("viewer")));
    context().insert(
        Membership::make(QStringLiteral("o2"), QStringLiteral("u"), QStringLiteral("viewer")));
    context().save();
    context().insert(
        Membership::make(QStringLiteral("o1"), QStringLiteral("u"), QStringLiteral("owner")));
    context().save();

    auto check = freshContext();
    auto members = check->fetch<Membership>(
        FetchDescriptor().where(Predicate::equal(QStringLiteral("org"), QStringLiteral("o1"))));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]->role(), QStringLiteral("owner"));
    EXPECT_EQ(check->fetchCount(Membership::entityDescription()), 2);
}

TEST_P(ModelStoreContract, DeletingTheOwnerCascadesAndDeletingAMemberLeavesTheOwner) {
    auto folder = Folder::make();
    for (int i = 0; i < 3; ++i) {
        Item::make(QString::number(i))->setFolder(folder);
    }
    EXPECT_EQ(folder->items().size(), 3u);
    context().insert(folder); // brings its unsaved items along
    auto keep = context().insert(Folder::make());
    Item::make(QStringLiteral("kept"))->setFolder(keep);
    context().save();

    auto other = freshContext();
    auto stored = other->fetch<Folder>(FetchDescriptor().sortedBy(QStringLiteral("name")));
    ASSERT_EQ(stored.size(), 2u);
    auto owner = stored[0]->items().size() == 3 ? stored[0] : stored[1];
    auto survivor = owner == stored[0] ? stored[1] : stored[0];
    auto firstItem = owner->items().front();
    other->remove(firstItem);
    EXPECT_EQ(owner->items().size(), 2u);
    other->save();
    other->remove(owner);
    other->save();

    auto check = freshContext();
    EXPECT_EQ(titles(check->fetch<Item>()), std::vector<QString>{QStringLiteral("kept")});
    EXPECT_EQ(check->fetchCount(Folder::entityDescription()), 1);
    EXPECT_EQ(survivor->items().size(), 1u);
}

TEST_P(ModelStoreContract, NullifyClearsTheToOneSideAndKeepsTheMembers) {
    auto shelf = context().insert(std::make_shared<Shelf>());
    auto book = std::make_shared<Book>();
    book->setShelf(shelf); // joins the shelf's context through the relation
    EXPECT_EQ(book->modelContext(), &context());
    context().save();
    int shelfChanges = 0;
    auto handle = book->observe(Book::ShelfRef, [&] { ++shelfChanges; });

    context().remove(shelf);
    EXPECT_EQ(book->shelf(), nullptr);
    EXPECT_EQ(shelfChanges, 1); // a reader of the book's shelf must redraw
    context().save();
    auto check = freshContext();
    auto books = check->fetch<Book>();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0]->shelf(), nullptr);
}

TEST_P(ModelStoreContract, BothSidesOfARelationStayInStep) {
    auto a = context().insert(Folder::make());
    auto b = context().insert(Folder::make());
    auto item = Item::make(QStringLiteral("moving"));
    item->setFolder(a);
    context().save();

    auto other = freshContext();
    auto itemThere = other->fetch<Item>().front();
    auto folders = other->fetch<Folder>();
    auto aThere = folders[0];
    auto bThere = folders[1];
    EXPECT_EQ(itemThere->folder(), aThere);
    // Not loaded yet on either side: the move must still show when the lists are read.
    itemThere->setFolder(bThere);
    EXPECT_TRUE(aThere->items().empty());
    ASSERT_EQ(bThere->items().size(), 1u);
    itemThere->setFolder(aThere);
    EXPECT_TRUE(bThere->items().empty());
    EXPECT_EQ(aThere->items().size(), 1u);
    EXPECT_THROW(itemThere->setFolder(b), StoreError); // b lives in the main context
    EXPECT_EQ(itemThere->folder(), aThere);
    other->save();
    EXPECT_EQ(freshContext()->fetch<Folder>()[0]->items().size(), 1u);
}

TEST_P(ModelStoreContract, RelationOrderIsInsertionOrderEveryTime) {
    auto folder = context().insert(Folder::make());
    for (const char* title : {"c", "a", "b"}) {
        Item::make(QString::fromLatin1(title))->setFolder(folder);
    }
    context().save();
    auto late = Item::make(QStringLiteral("d"));
    late->setFolder(folder);
    const std::vector<QString> expected{QStringLiteral("c"), QStringLiteral("a"),
                                        QStringLiteral("b"), QStringLiteral("d")};
    EXPECT_EQ(titles(folder->items()), expected);
    // Before the save an unloaded list merges stored and pending members in the same order.
    EXPECT_EQ(
        titles(freshContext()->fetch<Folder>()[0]->items()),
        (std::vector<QString>{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    context().save();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(titles(freshContext()->fetch<Folder>()[0]->items()), expected);
    }
}

TEST_P(ModelStoreContract, AMovedMemberTakesItsStoredPlaceInTheList) {
    auto from = context().insert(Folder::make());
    auto to = context().insert(Folder::make());
    auto oldest = Item::make(QStringLiteral("oldest"));
    oldest->setFolder(from);
    for (const char* title : {"b", "c"}) {
        Item::make(QString::fromLatin1(title))->setFolder(to);
    }
    context().save();

    oldest->setFolder(to);
    context().save();
    const std::vector<QString> stored = titles(freshContext()->fetch<Folder>()[1]->items());
    EXPECT_EQ(stored, (std::vector<QString>{QStringLiteral("oldest"), QStringLiteral("b"),
                                            QStringLiteral("c")}));
    EXPECT_EQ(titles(to->items()), stored);
}

// A member takes its place in a list by its row, so every way of joining and leaving gives the
// list a load from the store gives, before the save and after it.
TEST_P(ModelStoreContract, MembersKeepTheStoredOrderHoweverTheyJoinAndLeave) {
    using Titles = std::vector<QString>;
    struct Scene {
        ModelContext& c;
        std::shared_ptr<Folder> folder = Folder::make();
        std::shared_ptr<Folder> other = Folder::make();
        std::map<QString, std::shared_ptr<Item>> items;

        // Items given their rows in this order, in no folder yet.
        void make(const Titles& titles) {
            for (const QString& title : titles) {
                items[title] = c.insert(Item::make(title));
            }
        }
        void join(const Titles& titles, const std::shared_ptr<Folder>& to) {
            for (const QString& title : titles) {
                items.at(title)->setFolder(to);
            }
        }
    };
    const auto t = [](const char* text) { return QString::fromLatin1(text); };
    const Titles abcd{t("a"), t("b"), t("c"), t("d")};
    struct Case {
        const char* name;
        std::function<void(Scene&)> act;
        Titles expected;
    };
    const QList<Case> cases{
        {"members join in another order than their rows",
         [&](Scene& s) {
             s.make(abcd);
             s.join({t("d"), t("b"), t("a"), t("c")}, s.folder);
         },
         abcd},
        {"a member leaves the middle and comes back to its place",
         [&](Scene& s) {
             s.make(abcd);
             s.join(abcd, s.folder);
             s.join({t("b")}, s.other);
             s.join({t("b")}, s.folder);
         },
         abcd},
        {"members leave and come back many times, in reverse order",
         [&](Scene& s) {
             s.make(abcd);
             s.join(abcd, s.folder);
             for (int round = 0; round < 3; ++round) {
                 s.join({t("a"), t("c"), t("d")}, s.other);
                 s.join({t("d"), t("c"), t("a")}, s.folder);
             }
         },
         abcd},
        {"a stored member moves into a list loaded before it",
         [&](Scene& s) {
             s.make(abcd);
             s.join({t("a"), t("d")}, s.other);
             s.join({t("b"), t("c")}, s.folder);
             s.c.save();
             s.folder->items();
             s.join({t("d"), t("a")}, s.folder);
         },
         abcd},
        {"new members join after stored ones",
         [&](Scene& s) {
             s.make({t("a"), t("b")});
             s.join({t("b"), t("a")}, s.folder);
             s.c.save();
             for (const QString& title : {t("c"), t("d")}) {
                 Item::make(title)->setFolder(s.folder);
             }
         },
         abcd},
        {"a detached folder takes detached members, then joins the store",
         [&](Scene& s) {
             for (const QString& title : {t("c"), t("a"), t("d")}) {
                 Item::make(title)->setFolder(s.folder);
             }
         },
         {t("c"), t("a"), t("d")}},
        {"deleted members leave their places",
         [&](Scene& s) {
             s.make(abcd);
             s.join(abcd, s.folder);
             s.c.save();
             s.c.remove(s.items.at(t("b")));
             s.c.insert(Item::make(t("e")))->setFolder(s.folder);
             s.c.remove(s.items.at(t("d")));
         },
         {t("a"), t("c"), t("e")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_container.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile::remove(m_dir.filePath(QStringLiteral("test.store") + QLatin1String(suffix)));
        }
        open();
        Scene scene{context()};
        scene.folder->setName(QStringLiteral("target"));
        c.act(scene);
        context().insert(scene.folder);
        EXPECT_EQ(titles(scene.folder->items()), c.expected) << "in memory";
        context().save();
        const auto check = freshContext();
        const auto stored = check->fetch<Folder>(FetchDescriptor().where(
            Predicate::equal(QStringLiteral("name"), QStringLiteral("target"))));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(titles(stored.front()->items()), c.expected) << "stored";
        EXPECT_EQ(titles(scene.folder->items()), c.expected) << "after the save";
    }
}

struct PredicateCase {
    const char* name;
    Predicate predicate;
    std::vector<QString> expected;
};

TEST_P(ModelStoreContract, PredicatesSelectTheSameRecordsBeforeAndAfterSaving) {
    const auto add = [this](const QString& title, std::optional<QString> org, bool flag) {
        auto item = Item::make(title);
        item->setOrgId(org);
        item->setFlag(flag);
        return context().insert(item);
    };
    add(QStringLiteral("personal"), std::nullopt, false);
    auto orgItem = add(QStringLiteral("org"), QStringLiteral("o1"), true);
    add(QStringLiteral("other"), QStringLiteral("o2"), false);
    add(QStringLiteral("empty"), QString(), false);

    const std::vector<PredicateCase> cases{
        {"equal",
         Predicate::equal(QStringLiteral("orgId"), QStringLiteral("o1")),
         {QStringLiteral("org")}},
        {"equal none",
         Predicate::equal(QStringLiteral("orgId"), QVariant()),
         {QStringLiteral("personal")}},
        {"is null", Predicate::isNull(QStringLiteral("orgId")), {QStringLiteral("personal")}},
        {"not null",
         Predicate::isNotNull(QStringLiteral("orgId")),
         {QStringLiteral("org"), QStringLiteral("other"), QStringLiteral("empty")}},
        {"not equal keeps none",
         Predicate::notEqual(QStringLiteral("orgId"), QStringLiteral("o1")),
         {QStringLiteral("personal"), QStringLiteral("other"), QStringLiteral("empty")}},
        {"bool", Predicate::equal(QStringLiteral("flag"), true), {QStringLiteral("org")}},
        {"uuid",
         Predicate::equal(QStringLiteral("stableId"), orgItem->stableId()),
         {QStringLiteral("org")}},
        {"any of, in the order of the records",
         Predicate::in(QStringLiteral("orgId"),
                       {QStringLiteral("o2"), QStringLiteral("o1"), QStringLiteral("o9")}),
         {QStringLiteral("org"), QStringLiteral("other")}},
        {"any of uuids",
         Predicate::in(QStringLiteral("stableId"),
                       {QVariant(QUuid::createUuid()), QVariant(orgItem->stableId())}),
         {QStringLiteral("org")}},
        {"a none among any of matches nothing",
         Predicate::in(QStringLiteral("orgId"), {QVariant(), QStringLiteral("o2")}),
         {QStringLiteral("other")}},
        {"any of no values", Predicate::in(QStringLiteral("orgId"), {}), {}},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            EXPECT_EQ(titles(context().fetch<Item>(FetchDescriptor().where(c.predicate))),
                      c.expected)
                << c.name << (pass ? " after save" : " before save");
            EXPECT_EQ(context().fetchCount(Item::entityDescription(),
                                           FetchDescriptor().where(c.predicate)),
                      qint64(c.expected.size()))
                << c.name << (pass ? " after save" : " before save");
        }
        context().save();
    }
    EXPECT_THROW(context().fetch<Item>(
                     FetchDescriptor().where(Predicate::equal(QStringLiteral("folder"), 1))),
                 StoreError);
}

TEST_P(ModelStoreContract, SortIsStableAndAgreesBetweenPendingAndStoredRecords) {
    const std::vector<std::pair<const char*, int>> rows{{"a", 3}, {"b", 1},  {"c", 1},
                                                        {"d", 2}, {"e", -5}, {"f", 1}};
    for (const auto& [title, rank] : rows) {
        context().insert(Item::make(QString::fromLatin1(title), rank));
    }
    const std::vector<QString> ascending{QStringLiteral("e"), QStringLiteral("b"),
                                         QStringLiteral("c"), QStringLiteral("f"),
                                         QStringLiteral("d"), QStringLiteral("a")};
    const std::vector<QString> descending{QStringLiteral("a"), QStringLiteral("d"),
                                          QStringLiteral("b"), QStringLiteral("c"),
                                          QStringLiteral("f"), QStringLiteral("e")};
    const auto sorted = [](ModelContext& ctx, bool up) {
        return titles(ctx.fetch<Item>(FetchDescriptor().sortedBy(QStringLiteral("rank"), up)));
    };
    EXPECT_EQ(sorted(context(), true), ascending);
    EXPECT_EQ(sorted(context(), false), descending);
    context().save();
    EXPECT_EQ(sorted(*freshContext(), true), ascending);
    EXPECT_EQ(sorted(*freshContext(), false), descending);

    auto limited = FetchDescriptor().sortedBy(QStringLiteral("rank"));
    for (qint64 limit : {2, 3}) {
        limited.fetchLimit = limit;
        EXPECT_EQ(titles(context().fetch<Item>(limited)),
                  std::vector<QString>(ascending.begin(), ascending.begin() + limit));
        EXPECT_EQ(context().fetchCount(Item::entityDescription(), limited), limit);
    }

    // A pending change moves a stored record; the limit applies after the merge.
    context()
        .fetch<Item>(
            FetchDescriptor().where(Predicate::equal(QStringLiteral("title"), QStringLiteral("a"))))
        .front()
        ->setRank(-10);
    limited.fetchLimit = 2;
    EXPECT_EQ(titles(context().fetch<Item>(limited)),
              (std::vector<QString>{QStringLiteral("a"), QStringLiteral("e")}));
}

// Pages read after the last record of the one before: a deletion meanwhile moves nothing, and a
// record stored meanwhile, or still unsaved, comes in a later page.
TEST_P(ModelStoreContract, PagesAfterARecordNeitherMissNorRepeatRecordsAsOthersChange) {
    for (const char* title : {"a", "b", "c", "d", "e"}) {
        context().insert(Item::make(QString::fromLatin1(title)));
    }
    context().save();
    FetchDescriptor page;
    page.fetchLimit = 2;
    auto first = context().fetch<Item>(page);
    EXPECT_EQ(titles(first), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    context().remove(first[1]);
    context().remove(context().fetch<Item>(FetchDescriptor().where(
        Predicate::equal(QStringLiteral("title"), QStringLiteral("d"))))[0]);
    context().save();
    context().insert(Item::make(QStringLiteral("f")));
    page.afterRow = first.back()->persistentModelID().rowId;
    EXPECT_EQ(titles(context().fetch<Item>(page)),
              (std::vector<QString>{QStringLiteral("c"), QStringLiteral("e")}));
    context().save();
    page.afterRow = context().fetch<Item>(page).back()->persistentModelID().rowId;
    EXPECT_EQ(titles(context().fetch<Item>(page)), std::vector<QString>{QStringLiteral("f")});
    EXPECT_EQ(context().fetchCount(Item::entityDescription(), page), 1);
}

TEST_P(ModelStoreContract, FailingSaveWritesNothingAndKeepsTheChanges) {
    auto first = context().insert(Account::make(QStringLiteral("u1"), QStringLiteral("One")));
    auto second = context().insert(Account::make(QStringLiteral("u2"), QStringLiteral("Two")));
    context().save();

    context().insert(Item::make(QStringLiteral("lost unless saved")));
    second->setUid(QStringLiteral("u1")); // collides with the first account on save
    try {
        context().save();
        FAIL() << "the save should fail";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::SaveFailed);
        EXPECT_FALSE(error.userMessage().isEmpty());
    }
    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(freshContext()->fetchCount(Item::entityDescription()), 0);

    second->setUid(QStringLiteral("u3"));
    context().save();
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(freshContext()->fetchCount(Item::entityDescription()), 1);
    EXPECT_EQ(first->uid(), QStringLiteral("u1"));
}

// A change that takes a unique key another record holds can never be written. It fails its own
// save and is undone there, so the saves after it, which know nothing of it, succeed.
TEST_P(ModelStoreContract, AChangeOntoAHeldUniqueKeyIsUndoneAndLaterSavesSucceed) {
    using Accounts = std::vector<std::pair<QString, QString>>; // uid and name, by uid
    const Accounts unchanged{{QStringLiteral("u1"), QStringLiteral("One")},
                             {QStringLiteral("u2"), QStringLiteral("Two")}};
    struct Case {
        const char* name;
        std::function<void(ModelContext&)> conflict;
        Accounts stored;
    };
    const QList<Case> cases{
        {"a stored record takes a stored key",
         [](ModelContext& c) {
             c.fetch<Account>(FetchDescriptor().where(
                                  Predicate::equal(QStringLiteral("uid"), QStringLiteral("u2"))))
                 .front()
                 ->setUid(QStringLiteral("u1"));
         },
         unchanged},
        {"a stored record takes the key of another unsaved change",
         [](ModelContext& c) {
             auto accounts = c.fetch<Account>(FetchDescriptor().sortedBy(QStringLiteral("uid")));
             accounts[0]->setUid(QStringLiteral("u9"));
             accounts[1]->setUid(QStringLiteral("u9"));
         },
         // The first change to take the key keeps it.
         {{QStringLiteral("u2"), QStringLiteral("Two")},
          {QStringLiteral("u9"), QStringLiteral("One")}}},
        {"a new record takes a stored key after its insertion",
         [](ModelContext& c) {
             c.insert(Account::make(QStringLiteral("u3"), QStringLiteral("New")))
                 ->setUid(QStringLiteral("u2"));
         },
         unchanged},
        {"two keys of a compound key",
         [](ModelContext& c) {
             c.fetch<Membership>(FetchDescriptor().where(
                                     Predicate::equal(QStringLiteral("org"), QStringLiteral("o2"))))
                 .front()
                 ->setValue(Membership::Org, QStringLiteral("o1"));
         },
         unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        for (auto& account : context().fetch<Account>()) {
            context().remove(account);
        }
        for (auto& membership : context().fetch<Membership>()) {
            context().remove(membership);
        }
        context().insert(Account::make(QStringLiteral("u1"), QStringLiteral("One")));
        context().insert(Account::make(QStringLiteral("u2"), QStringLiteral("Two")));
        context().insert(
            Membership::make(QStringLiteral("o1"), QStringLiteral("u"), QStringLiteral("a")));
        context().insert(
            Membership::make(QStringLiteral("o2"), QStringLiteral("u"), QStringLiteral("b")));
        context().save();
        const qint64 items = freshContext()->fetchCount(Item::entityDescription());

        c.conflict(context());
        context().insert(Item::make(QStringLiteral("unrelated, saved with the failing save")));
        EXPECT_THROW(context().save(), StoreError);
        EXPECT_EQ(freshContext()->fetchCount(Item::entityDescription()), items)
            << "a failed save writes nothing";

        context().insert(Item::make(QStringLiteral("unrelated, saved later")));
        ASSERT_NO_THROW(context().save()) << "a failed save left the context unusable";
        EXPECT_FALSE(context().hasChanges());
        auto check = freshContext();
        EXPECT_EQ(check->fetchCount(Item::entityDescription()), items + 2);
        const auto accountsOf = [](ModelContext& from) {
            Accounts out;
            for (const auto& a :
                 from.fetch<Account>(FetchDescriptor().sortedBy(QStringLiteral("uid")))) {
                out.emplace_back(a->uid(), a->name());
            }
            return out;
        };
        EXPECT_EQ(accountsOf(*check), c.stored) << "the conflicting change was undone";
        EXPECT_EQ(accountsOf(context()), c.stored) << "the context agrees with the store";
        EXPECT_EQ(check->fetchCount(Membership::entityDescription()), 2);
        EXPECT_EQ(check
                      ->fetch<Membership>(FetchDescriptor().where(
                          Predicate::equal(QStringLiteral("org"), QStringLiteral("o2"))))
                      .size(),
                  1u);
    }
}

TEST_P(ModelStoreContract, RecordsTradeTheirUniqueKeysInOneSave) {
    auto first = context().insert(Account::make(QStringLiteral("u1"), QStringLiteral("One")));
    auto second = context().insert(Account::make(QStringLiteral("u2"), QStringLiteral("Two")));
    context().save();
    first->setUid(QStringLiteral("u2"));
    second->setUid(QStringLiteral("u1"));
    context().save();
    auto check = freshContext();
    auto accounts = check->fetch<Account>(FetchDescriptor().sortedBy(QStringLiteral("uid")));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->name(), QStringLiteral("Two"));
    EXPECT_EQ(accounts[1]->name(), QStringLiteral("One"));
}

// A save writes the columns its own changes touched: a change another context saved meanwhile to
// another column of the row stays, and a changed part of a compound key keeps its other parts.
TEST_P(ModelStoreContract, ASaveWritesOnlyWhatItChanged) {
    context().insert(Item::make(QStringLiteral("first"), 1));
    context().insert(
        Membership::make(QStringLiteral("o1"), QStringLiteral("u1"), QStringLiteral("admin")));
    context().save();

    auto elsewhere = freshContext();
    elsewhere->fetch<Item>().front()->setTitle(QStringLiteral("renamed elsewhere"));
    elsewhere->save();
    auto item = context().fetch<Item>().front();
    item->setRank(7);
    context().save();
    auto membership = context().fetch<Membership>().front();
    membership->setValue(Membership::Org, QStringLiteral("o2"));
    context().save();

    auto check = freshContext();
    const auto stored = check->fetch<Item>().front();
    EXPECT_EQ(stored->title(), QStringLiteral("renamed elsewhere"));
    EXPECT_EQ(stored->rank(), 7);
    const auto moved = check->fetch<Membership>().front();
    EXPECT_EQ(moved->value(Membership::Org).toString(), QStringLiteral("o2"));
    EXPECT_EQ(moved->value(Membership::User).toString(), QStringLiteral("u1"));
    EXPECT_EQ(moved->role(), QStringLiteral("admin"));
    EXPECT_EQ(check
                  ->fetch<Membership>(FetchDescriptor().where(
                      Predicate::equal(QStringLiteral("user"), QStringLiteral("u1"))))
                  .size(),
              1u);
}

// The context finds a key's holder by the key's current value, whatever happened to it since it
// was read: an insert collapses onto the record holding its key now, and onto nothing else.
TEST_P(ModelStoreContract, AnInsertFindsTheKeyWhereItIsNow) {
    using Accounts = std::vector<std::pair<QString, QString>>; // uid and name, by uid
    const auto byUid = [](ModelContext& c, const char* uid) {
        return c
            .fetch<Account>(FetchDescriptor().where(Predicate::equal(QStringLiteral("uid"), uid)))
            .front();
    };
    struct Case {
        const char* name;
        std::function<void(ModelContext&)> steps;
        Accounts stored;
    };
    const QList<Case> cases{
        {"an edited key is held under its new value, and its old one is free",
         [&](ModelContext& c) {
             auto edited = byUid(c, "u1");
             edited->setUid(QStringLiteral("u5"));
             EXPECT_EQ(c.insert(Account::make(QStringLiteral("u5"), QStringLiteral("Five"))),
                       edited);
             EXPECT_NE(c.insert(Account::make(QStringLiteral("u1"), QStringLiteral("New"))),
                       edited);
         },
         {{QStringLiteral("u1"), QStringLiteral("New")},
          {QStringLiteral("u2"), QStringLiteral("Two")},
          {QStringLiteral("u5"), QStringLiteral("Five")}}},
        {"a deleted stored record frees its key before the save",
         [&](ModelContext& c) {
             auto gone = byUid(c, "u1");
             c.remove(gone);
             EXPECT_NE(c.insert(Account::make(QStringLiteral("u1"), QStringLiteral("Again"))),
                       gone);
         },
         {{QStringLiteral("u1"), QStringLiteral("Again")},
          {QStringLiteral("u2"), QStringLiteral("Two")}}},
        {"a new record deleted before the save frees its key",
         [&](ModelContext& c) {
             auto first = c.insert(Account::make(QStringLiteral("u3"), QStringLiteral("A")));
             c.remove(first);
             auto second = c.insert(Account::make(QStringLiteral("u3"), QStringLiteral("B")));
             EXPECT_NE(second, first);
             EXPECT_EQ(c.insert(Account::make(QStringLiteral("u3"), QStringLiteral("C"))), second);
         },
         {{QStringLiteral("u1"), QStringLiteral("One")},
          {QStringLiteral("u2"), QStringLiteral("Two")},
          {QStringLiteral("u3"), QStringLiteral("C")}}},
        {"a change undone by a failed save takes its stored key back",
         [&](ModelContext& c) {
             auto moved = byUid(c, "u2");
             moved->setUid(QStringLiteral("u1"));
             EXPECT_THROW(c.save(), StoreError);
             EXPECT_EQ(c.insert(Account::make(QStringLiteral("u2"), QStringLiteral("Back"))),
                       moved);
         },
         {{QStringLiteral("u1"), QStringLiteral("One")},
          {QStringLiteral("u2"), QStringLiteral("Back")}}},
        {"a record that outlived its context joins another under the key it has now",
         [&](ModelContext& c) {
             auto other = freshContext();
             auto kept = byUid(*other, "u2");
             other.reset();
             kept->setUid(QStringLiteral("u7"));
             EXPECT_EQ(c.insert(kept), kept);
             EXPECT_EQ(c.insert(Account::make(QStringLiteral("u7"), QStringLiteral("Seven"))),
                       kept);
         },
         {{QStringLiteral("u1"), QStringLiteral("One")},
          {QStringLiteral("u2"), QStringLiteral("Two")},
          {QStringLiteral("u7"), QStringLiteral("Seven")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        for (auto& account : context().fetch<Account>()) {
            context().remove(account);
        }
        context().insert(Account::make(QStringLiteral("u1"), QStringLiteral("One")));
        context().insert(Account::make(QStringLiteral("u2"), QStringLiteral("Two")));
        context().save();
        auto working = freshContext();
        // Read first, as a list would, so the records are in memory before the steps.
        EXPECT_EQ(working->fetch<Account>().size(), 2u);
        c.steps(*working);
        ASSERT_NO_THROW(working->save());
        Accounts stored;
        for (const auto& a :
             freshContext()->fetch<Account>(FetchDescriptor().sortedBy(QStringLiteral("uid")))) {
            stored.emplace_back(a->uid(), a->name());
        }
        EXPECT_EQ(stored, c.stored);
    }
}

// Many new records taken out again before a save: the others are all written, in their order,
// and a fetch meanwhile sees exactly them.
TEST_P(ModelStoreContract, RemovingManyUnsavedRecordsKeepsTheOthersInOrder) {
    std::vector<std::shared_ptr<Item>> made;
    std::vector<QString> kept;
    for (int i = 0; i < 300; ++i) {
        made.push_back(context().insert(Item::make(QString::number(i), i)));
    }
    // Latest first in one stretch, then every third one: both leave gaps to close up.
    for (int i = 299; i >= 200; --i) {
        context().remove(made[std::size_t(i)]);
    }
    for (int i = 0; i < 200; ++i) {
        if (i % 3 == 0) {
            context().remove(made[std::size_t(i)]);
        } else {
            kept.push_back(QString::number(i));
        }
    }
    for (int i = 300; i < 310; ++i) {
        context().insert(Item::make(QString::number(i), i));
        kept.push_back(QString::number(i));
    }
    EXPECT_EQ(titles(context().fetch<Item>(FetchDescriptor().sortedBy(QStringLiteral("rank")))),
              kept);
    context().save();
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(titles(freshContext()->fetch<Item>()), kept);
}

TEST_P(ModelStoreContract, StoreThatForbidsSavingFailsToSave) {
    open(false);
    context().insert(Item::make());
    try {
        context().save();
        FAIL() << "the save should fail";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::ReadOnly);
    }
}

TEST_P(ModelStoreContract, ChangesNotifyTheirObserversAndEqualWritesNobody) {
    auto item = context().insert(Item::make(QStringLiteral("a")));
    context().save();
    int titleChanges = 0;
    int rankChanges = 0;
    auto titleHandle = item->observe(Item::Title, [&] { ++titleChanges; });
    auto rankHandle = item->observe(Item::Rank, [&] { ++rankChanges; });

    item->setTitle(QStringLiteral("a"));
    EXPECT_EQ(titleChanges, 0);
    EXPECT_FALSE(context().hasChanges());
    item->setTitle(QStringLiteral("b"));
    EXPECT_EQ(titleChanges, 1);
    EXPECT_EQ(rankChanges, 0);
    EXPECT_TRUE(context().hasChanges());

    titleHandle.reset();
    item->setTitle(QStringLiteral("c"));
    EXPECT_EQ(titleChanges, 1);

    // Tracking notes what a reader used and fires once at its first change.
    auto folder = context().insert(Folder::make());
    int redraws = 0;
    auto tracking = withObservationTracking(
        [&] {
            (void)item->rank();
            (void)folder->items();
        },
        [&] { ++redraws; });
    item->setTitle(QStringLiteral("unread"));
    EXPECT_EQ(redraws, 0);
    item->setFolder(folder); // changes the folder's list
    EXPECT_EQ(redraws, 1);
    item->setRank(9);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(rankChanges, 1);
}

TEST_P(ModelStoreContract, RecordTypeOutsideTheSchemaCannotBeStored) {
    ModelContainer narrow(Schema({&Account::entityDescription()}, {1, 0, 0}),
                          ModelConfiguration::inMemory());
    EXPECT_THROW(narrow.mainContext().insert(Item::make()), StoreError);
    EXPECT_THROW(narrow.mainContext().fetch<Item>(), StoreError);
}

INSTANTIATE_TEST_SUITE_P(Stores, ModelStoreContract,
                         ::testing::Values(StoreKind::File, StoreKind::Memory),
                         [](const auto& info) {
                             return info.param == StoreKind::File ? "File" : "Memory";
                         });

} // namespace
