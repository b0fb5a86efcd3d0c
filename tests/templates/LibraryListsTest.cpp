// The lists the library screens show: search, sort, pinned templates and what is visible.

#include "TemplatesTestSupport.h"

#include <QCollator>
#include <QSignalSpy>

#include <functional>
#include <limits>
#include <map>

using namespace penwick;
using namespace penwick::test;

namespace {

class LibraryListsTest : public TemplatesTest {
protected:
    LibraryListsTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(LibraryListsTest, SearchFindsCollectionsByNameOrByATemplate) {
    auto billing = collection(QStringLiteral("Billing"), 1,
                              {QStringLiteral("Invoice"), QStringLiteral("Late payment")});
    collection(QStringLiteral("Greetings"), 0, {QStringLiteral("Hello")});
    auto returns = collection(QStringLiteral("Returns"), 2, {QStringLiteral("Label")});
    titled(*billing, QStringLiteral("Late payment"))
        ->setBody(QStringLiteral("We have not received your REFUND request."));
    context().save();
    auto store = makeStore();

    EXPECT_EQ(names(store->filteredCategories()),
              (QStringList{QStringLiteral("Greetings"), QStringLiteral("Billing"),
                           QStringLiteral("Returns")}));
    EXPECT_EQ(titles(store->filteredTemplates(*billing)),
              (QStringList{QStringLiteral("Invoice"), QStringLiteral("Late payment")}));

    QSignalSpy filtered(store.get(), &TemplateStore::filteredCategoriesChanged);
    store->setSearchText(QStringLiteral("refund"));
    EXPECT_EQ(filtered.count(), 1);
    EXPECT_EQ(names(store->filteredCategories()), QStringList{QStringLiteral("Billing")});
    EXPECT_EQ(titles(store->filteredTemplates(*billing)),
              QStringList{QStringLiteral("Late payment")});

    // A collection found by its name still lists only the templates that match.
    store->setSearchText(QStringLiteral("RETURN"));
    EXPECT_EQ(names(store->filteredCategories()), QStringList{QStringLiteral("Returns")});
    EXPECT_TRUE(store->filteredTemplates(*returns).empty());

    store->setSearchText(QStringLiteral(" "));
    EXPECT_EQ(names(store->filteredCategories()),
              (QStringList{QStringLiteral("Greetings"), QStringLiteral("Billing"),
                           QStringLiteral("Returns")}));
}

// The lists are worked out from what the store last read of each template: every change the
// store makes, or hears announced, must reach the next keystroke's list.
TEST_F(LibraryListsTest, TheListsFollowEveryChangeOfTheLibrary) {
    auto replies =
        collection(QStringLiteral("Replies"), 0, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    auto store = makeStore();
    store->setSortMode(TemplateSortMode::mostUsed);
    store->setSearchText(QStringLiteral("a"));
    EXPECT_EQ(titles(store->filteredTemplates(*replies)),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    // A use reorders, an edit is searched by its new title, a new template is found.
    store->recordTemplateUse(titled(*replies, QStringLiteral("Beta")), QStringLiteral("test"));
    EXPECT_EQ(titles(store->filteredTemplates(*replies)),
              (QStringList{QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    TemplateContent content;
    content.body = QStringLiteral("x");
    store->autosaveTemplate(titled(*replies, QStringLiteral("Alpha")), QStringLiteral("Omega"),
                            content, std::nullopt);
    store->addTemplate(replies, QStringLiteral("Gamma"), content);
    store->setSortMode(TemplateSortMode::alphabeticalAZ);
    EXPECT_EQ(
        titles(store->filteredTemplates(*replies)),
        (QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Omega")}));
    EXPECT_EQ(store->totalTemplateCount(), 3);

    // Another writer's announced save counts too.
    titled(*replies, QStringLiteral("Gamma"))->setTitle(QStringLiteral("Delta"));
    context().save();
    m_notifications.post(QString::fromLatin1(TemplateStore::kTemplateDidChange));
    EXPECT_EQ(
        titles(store->filteredTemplates(*replies)),
        (QStringList{QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Omega")}));
    store->deleteTemplate(titled(*replies, QStringLiteral("Beta")));
    EXPECT_EQ(titles(store->filteredTemplates(*replies)),
              (QStringList{QStringLiteral("Delta"), QStringLiteral("Omega")}));
}

TEST_F(LibraryListsTest, CollectionsWithEqualOrdersKeepTheirPublishedOrder) {
    collection(QStringLiteral("First"), 5);
    collection(QStringLiteral("Second"), 5);
    collection(QStringLiteral("Zero"), 0);
    auto store = makeStore();
    EXPECT_EQ(
        names(store->filteredCategories()),
        (QStringList{QStringLiteral("Zero"), QStringLiteral("First"), QStringLiteral("Second")}));
}

TEST_F(LibraryListsTest, EachSortModeOrdersStablyWithTiesInInputOrder) {
    // Stored order: A, b, B', c, d (sortOrder 0..4).
    auto work =
        collection(QStringLiteral("Work"), 0,
                   {QStringLiteral("Step 10"), QStringLiteral("beta"), QStringLiteral("Beta"),
                    QStringLiteral("Step 2"), QStringLiteral("alpha")});
    const auto t = [&](const char* title) { return titled(*work, QString::fromUtf8(title)); };
    const QDateTime now = m_clock.currentDateTime();
    t("Step 10")->setUsageCount(3);
    t("beta")->setUsageCount(5);
    t("Beta")->setUsageCount(3);
    t("Step 2")->setLastUsed(now.addDays(-1));
    t("alpha")->setLastUsed(now.addDays(-7));
    for (int i = 0; i < 5; ++i) {
        work->sortedTemplates()[std::size_t(i)]->setCreatedAt(now.addSecs(i % 2 ? 60 : 0));
    }
    context().save();
    auto store = makeStore();

    struct Case {
        TemplateSortMode mode;
        QStringList expected;
    };
    const Case cases[] = {
        {TemplateSortMode::manual, {"Step 10", "beta", "Beta", "Step 2", "alpha"}},
        {TemplateSortMode::alphabeticalAZ, {"alpha", "beta", "Beta", "Step 2", "Step 10"}},
        // Titles equal but for case stay in input order both ways.
        {TemplateSortMode::alphabeticalZA, {"Step 10", "Step 2", "beta", "Beta", "alpha"}},
        {TemplateSortMode::mostUsed, {"beta", "Step 10", "Beta", "Step 2", "alpha"}},
        // Never used last, in input order.
        {TemplateSortMode::recentlyUsed, {"Step 2", "alpha", "Step 10", "beta", "Beta"}},
        {TemplateSortMode::recentlyCreated, {"beta", "Step 2", "Step 10", "Beta", "alpha"}},
    };
    for (const Case& c : cases) {
        store->setSortMode(c.mode);
        EXPECT_EQ(titles(store->filteredTemplates(*work)), c.expected)
            << rawValue(c.mode).toStdString();
    }

    // The manual mode hands back its input as it came, whatever the stored orders.
    store->setSortMode(TemplateSortMode::manual);
    TemplateList reversed = work->sortedTemplates();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(store->sorted(reversed), reversed);
}

TEST_F(LibraryListsTest, SortedAndTheListsOrderAlikeWithTiesAccentsCaseAndEmptyTitles) {
    auto work = collection(QStringLiteral("Work"), 0,
                           {QString::fromUtf8("éclair"), QStringLiteral("Eclair"), QString(),
                            QStringLiteral("eclair"), QString::fromUtf8("Étude"),
                            QStringLiteral("apple"), QString(), QStringLiteral("Apple")});
    // Ties in every numeric key: two uses, two last uses and two creation times are shared.
    const QDateTime now = m_clock.currentDateTime();
    const TemplateList stored = work->sortedTemplates();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i]->setUsageCount(qint64(i % 3));
        stored[i]->setLastUsed(i % 4 == 0 ? std::nullopt
                                          : std::optional<QDateTime>(now.addDays(-qint64(i % 2))));
        stored[i]->setCreatedAt(now.addSecs(qint64(i / 3)));
    }
    context().save();
    auto store = makeStore();

    store->setSortMode(TemplateSortMode::alphabeticalAZ);
    EXPECT_EQ(titles(store->filteredTemplates(*work)),
              (QStringList{QString(), QString(), QStringLiteral("apple"), QStringLiteral("Apple"),
                           QStringLiteral("Eclair"), QStringLiteral("eclair"),
                           QString::fromUtf8("éclair"), QString::fromUtf8("Étude")}));
    for (const TemplateSortMode mode : allTemplateSortModes()) {
        store->setSortMode(mode);
        for (const QString& search : {QString(), QStringLiteral("clair")}) {
            store->setSearchText(search);
            // What the list shows is what sorted() makes of the same templates in manual order.
            TemplateList matching;
            for (const auto& item : stored) {
                if (search.isEmpty() || item->title().contains(search, Qt::CaseInsensitive) ||
                    item->body().contains(search, Qt::CaseInsensitive)) {
                    matching.push_back(item);
                }
            }
            EXPECT_EQ(titles(store->sorted(matching)), titles(store->filteredTemplates(*work)))
                << rawValue(mode).toStdString() << " \"" << search.toStdString() << '"';
            EXPECT_EQ(store->sorted(matching), store->filteredTemplates(*work));
        }
    }
}

// Every mode's list against a plain search and stable sort of the same templates, on texts long
// enough to be searched several characters at a time, with ties in every key.
TEST_F(LibraryListsTest, EveryModeListsWhatAPlainSearchAndStableSortGive) {
    const QStringList names{
        QString::fromUtf8("éclair"), QStringLiteral("Eclair"),   QString(),
        QStringLiteral("Step 10"),   QStringLiteral("step 2"),   QStringLiteral("Refund"),
        QStringLiteral("REFUND"),    QString::fromUtf8("Ärger"), QString(),
        QStringLiteral("zebra")};
    const QStringList bodies{
        QStringLiteral("Thanks for reaching out about your order."),
        QString::fromUtf8("Café hours: we open at nine, close at six."),
        QStringLiteral("Your package is on its way; track it with the link below."),
        QStringLiteral("PLEASE SEE THE ATTACHED INVOICE FOR MORE"),
        QString::fromUtf8("Grüße aus Berlin — bis bald, Anna"),
        QStringLiteral("ok"),
    };
    QStringList titlesInOrder;
    for (int i = 0; i < 40; ++i) {
        titlesInOrder << names[i % names.size()];
    }
    auto work = collection(QStringLiteral("Work"), 0, titlesInOrder);
    const QDateTime now = m_clock.currentDateTime();
    TemplateList stored = work->sortedTemplates();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        Template& item = *stored[i];
        item.setBody(bodies[qsizetype(i * 7 % std::size_t(bodies.size()))]);
        item.setSortOrder(qint64(i * 13 % stored.size()));
        item.setUsageCount(qint64(i % 4));
        item.setLastUsed(i % 3 == 0 ? std::nullopt
                                    : std::optional<QDateTime>(now.addDays(-qint64(i % 5))));
        item.setCreatedAt(now.addSecs(qint64(i % 6)));
    }
    context().save();
    auto store = makeStore();
    std::stable_sort(stored.begin(), stored.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });

    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const auto used = [](const Template& t) {
        return t.lastUsed() ? t.lastUsed()->toMSecsSinceEpoch()
                            : std::numeric_limits<qint64>::min();
    };
    using Before = std::function<bool(const Template&, const Template&)>;
    const std::map<TemplateSortMode, Before> rules{
        {TemplateSortMode::manual, [](const Template&, const Template&) { return false; }},
        {TemplateSortMode::alphabeticalAZ,
         [&](const Template& a, const Template& b) {
             return collator.compare(a.title(), b.title()) < 0;
         }},
        {TemplateSortMode::alphabeticalZA,
         [&](const Template& a, const Template& b) {
             return collator.compare(a.title(), b.title()) > 0;
         }},
        {TemplateSortMode::mostUsed,
         [](const Template& a, const Template& b) { return a.usageCount() > b.usageCount(); }},
        {TemplateSortMode::recentlyUsed,
         [&](const Template& a, const Template& b) { return used(a) > used(b); }},
        {TemplateSortMode::recentlyCreated,
         [](const Template& a, const Template& b) { return a.createdAt() > b.createdAt(); }},
    };
    for (const TemplateSortMode mode : allTemplateSortModes()) {
        store->setSortMode(mode);
        for (const QString& search :
             {QString(), QStringLiteral("re"), QStringLiteral("RE"), QStringLiteral("clair"),
              QStringLiteral("r f"), QStringLiteral("nine, close")}) {
            store->setSearchText(search);
            TemplateList expected;
            for (const auto& item : stored) {
                if (search.isEmpty() || item->title().contains(search, Qt::CaseInsensitive) ||
                    item->body().contains(search, Qt::CaseInsensitive)) {
                    expected.push_back(item);
                }
            }
            const Before& before = rules.at(mode);
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const auto& a, const auto& b) { return before(*a, *b); });
            EXPECT_EQ(store->filteredTemplates(*work), expected)
                << rawValue(mode).toStdString() << " \"" << search.toStdString() << '"';
        }
    }
}

// A keystroke that extends the search text searches only what the last one found, from where
// each match stood, and reads no text where a row's match stays put. Typed forward and back, in
// every case, across characters that fold or combine, and after an edit between two keystrokes,
// every mode lists what a search of every template from the start gives: a fresh store's list,
// and the records the pattern matches in the order sorted() gives them.
TEST_F(LibraryListsTest, AKeystrokeThatNarrowsTheSearchListsWhatASearchFromTheStartGives) {
    const QStringList texts{
        QStringLiteral("Thanks for reaching out about your order."),
        QStringLiteral("Your refund is on its way, kind regards"),
        QStringLiteral("ORDER REFERENCE: RE-2041"),
        QStringLiteral("Re\u0301sume\u0301 attached; re\u0301ponse soon"),
        QStringLiteral("we\u2019re here: reaching\r\nout again"),
        QStringLiteral("line one\r\nline two\rre"),
        QStringLiteral("0 \u212Aelvin and MA\u017FS, ok kelvin"),
        QString::fromUtf8("Caf\u00E9 r\u00E9ouvert, reaching outward"),
        QString(),
        QStringLiteral("rrrrrrrrre reachinG OUT"),
    };
    // Titles and bodies mixed, and rows where only one odd place holds what is typed: a match
    // that only the text can tell (a sign that folds to k, a mark after e) or that ends inside
    // CR LF.
    std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("0 \u212Aelvin"), QStringLiteral("nothing to see")},
        {QString(), QStringLiteral("Re\u0301sume\u0301 attached; re\u0301ponse soon")},
        {QStringLiteral("Notes"), QStringLiteral("line one\r\nline two")},
        {QStringLiteral("MA\u017FS"), QString()},
    };
    for (int i = 0; i < 30; ++i) {
        rows.emplace_back(texts[(i * 3) % texts.size()].left(12 + i % 7),
                          texts[(i * 7) % texts.size()]);
    }
    QStringList names;
    for (const auto& row : rows) {
        names << row.first;
    }
    auto work = collection(QStringLiteral("Work"), 0, names);
    TemplateList stored = work->sortedTemplates();
    const QDateTime now = m_clock.currentDateTime();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i]->setBody(rows[i].second);
        stored[i]->setUsageCount(qint64(i % 4));
        stored[i]->setLastUsed(i % 3 ? std::optional<QDateTime>(now.addDays(-qint64(i % 5)))
                                     : std::nullopt);
        stored[i]->setCreatedAt(now.addSecs(qint64(i % 6)));
    }
    context().save();

    // Each keystroke's search text in turn; an empty entry edits a template in between.
    QStringList typed;
    const QString phrase = QStringLiteral("reaching out");
    for (qsizetype n = 1; n <= phrase.size(); ++n) {
        typed << phrase.left(n);
    }
    for (qsizetype n = phrase.size() - 1; n >= 1; --n) {
        typed << phrase.left(n);
    }
    typed << QStringLiteral("rE") << QStringLiteral("RE") << QStringLiteral("Re")
          << QString::fromUtf8("r\u00E9") << QStringLiteral("re") << QStringLiteral("re-")
          << QStringLiteral("\r") << QStringLiteral("\r\n") << QStringLiteral("\r\nl")
          << QStringLiteral("o") << QStringLiteral("one") << QStringLiteral("one\r")
          << QStringLiteral("k") << QStringLiteral("ke") << QStringLiteral("KELVIN")
          << QStringLiteral("s") << QStringLiteral("ss") << QStringLiteral("mass")
          << QStringLiteral("r") << QString() << QStringLiteral("re") << QStringLiteral("rea")
          << QStringLiteral("reaching outw");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const TemplateSortMode mode : allTemplateSortModes()) {
        const auto kept = makeStore();
        kept->setSortMode(mode);
        int edits = 0;
        for (const QString& search : typed) {
            if (search.isEmpty()) {
                // The edited row's text changes under the last search's places.
                TemplateContent content;
                content.body = QStringLiteral("re re reaching out %1").arg(++edits);
                kept->autosaveTemplate(stored[std::size_t(edits * 5)], QStringLiteral("Edited"),
                                       content, std::nullopt);
                continue;
            }
            kept->setSearchText(search);
            const auto fresh = makeStore();
            fresh->setSortMode(mode);
            fresh->setSearchText(search);
            const SearchPattern pattern(search, english);
            TemplateList matching;
            for (const auto& item : work->sortedTemplates()) {
                if (pattern.matches(item->title()) || pattern.matches(item->body())) {
                    matching.push_back(item);
                }
            }
            const std::string where =
                rawValue(mode).toStdString() + " \"" + search.toStdString() + '"';
            const TemplateList listed = kept->filteredTemplates(*work);
            EXPECT_EQ(listed, fresh->filteredTemplates(*work)) << where;
            EXPECT_EQ(listed, kept->sorted(matching)) << where;
        }
    }
}

// A store keeps its lists from one change to the next and moves only what each save wrote: after
// every kind of change, in every mode, with and without a search, they are what a store that
// reads the library afresh shows.
TEST_F(LibraryListsTest, KeptListsAreWhatAFreshReadShowsAfterEveryKindOfChange) {
    const QStringList names{QStringLiteral("Refund"),
                            QStringLiteral("refund"),
                            QStringLiteral("Alpha"),
                            QStringLiteral("Step 10"),
                            QStringLiteral("step 2"),
                            QString::fromUtf8("éclair"),
                            QString(),
                            QStringLiteral("Zebra")};
    QStringList first;
    QStringList second;
    for (int i = 0; i < 24; ++i) {
        (i % 3 ? first : second) << names[i % names.size()];
    }
    auto replies = collection(QStringLiteral("Replies"), 0, first);
    auto notes = collection(QStringLiteral("Notes"), 1, second);
    const auto kept = makeStore();
    const auto item = [&](const std::shared_ptr<TemplateCategory>& in, std::size_t at) {
        return in->sortedTemplates().at(at);
    };
    const auto ids = [](std::initializer_list<std::shared_ptr<Template>> items) {
        IdentifierSet out;
        for (const auto& t : items) {
            out.insert(t->persistentModelID());
        }
        return out;
    };
    TemplateContent content;
    content.body = QStringLiteral("regards");
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"nothing yet", [] {}},
        {"a rename",
         [&] {
             kept->autosaveTemplate(item(replies, 2), QStringLiteral("Zulu"), content,
                                    std::nullopt);
         }},
        {"uses",
         [&] {
             kept->recordTemplateUse(item(replies, 5), QStringLiteral("test"));
             m_clock.advanceSeconds(60);
             kept->recordTemplateUse(item(notes, 1), QStringLiteral("test"));
         }},
        {"pins",
         [&] {
             kept->bulkPinTemplates(ids({item(replies, 0), item(notes, 3), item(replies, 7)}));
         }},
        {"an unpin", [&] { kept->bulkUnpinTemplates(ids({item(replies, 0)})); }},
        {"a move to the end of another collection",
         [&] { kept->moveTemplate(item(replies, 7), notes); }},
        {"a move into a place", [&] { kept->moveTemplate(item(notes, 0), replies, 3); }},
        {"a drag", [&] { kept->reorderTemplates(item(replies, 9), item(replies, 1), *replies); }},
        {"a deletion", [&] { kept->deleteTemplate(item(notes, 2)); }},
        {"an addition at the top",
         [&] { kept->addTemplate(replies, QStringLiteral("refund"), content); }},
        {"copies",
         [&] {
             kept->bulkDuplicateTemplates(ids({item(notes, 1), item(replies, 4)}));
         }},
        {"a save by another part of the program",
         [&] {
             item(notes, 1)->setTitle(QStringLiteral("Alpha"));
             item(notes, 2)->setSortOrder(item(notes, 3)->sortOrder());
             item(replies, 6)->setIsPinned(true);
             context().save();
             m_notifications.post(QString::fromLatin1(TemplateStore::kTemplateDidChange));
         }},
        {"a save that fails",
         [&] {
             failWrites();
             kept->autosaveTemplate(item(replies, 1), QStringLiteral("Aardvark"), content,
                                    std::nullopt);
         }},
        {"the save after it",
         [&] {
             allowWrites();
             kept->autosaveTemplate(item(replies, 3), QStringLiteral("Beta"), content,
                                    std::nullopt);
         }},
        {"more at once than are moved one by one",
         [&] {
             std::vector<NewTemplate> many;
             for (int i = 0; i < 70; ++i) {
                 many.push_back({QStringLiteral("Bulk %1").arg(i), content, std::nullopt});
             }
             kept->addTemplates(notes, many);
         }},
        {"a rename after them",
         [&] {
             kept->autosaveTemplate(item(notes, 40), QStringLiteral("Aaron"), content,
                                    std::nullopt);
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        const auto fresh = makeStore();
        for (const TemplateSortMode mode : allTemplateSortModes()) {
            for (const QString& search : {QString(), QStringLiteral("re")}) {
                for (const auto& store : {kept, fresh}) {
                    store->setSortMode(mode);
                    store->setSearchText(search);
                }
                const std::string where =
                    rawValue(mode).toStdString() + " \"" + search.toStdString() + '"';
                EXPECT_EQ(kept->filteredTemplates(*replies), fresh->filteredTemplates(*replies))
                    << where;
                EXPECT_EQ(kept->filteredTemplates(*notes), fresh->filteredTemplates(*notes))
                    << where;
                EXPECT_EQ(kept->pinnedTemplates(), fresh->pinnedTemplates()) << where;
            }
        }
        EXPECT_EQ(kept->totalTemplateCount(), fresh->totalTemplateCount());
    }
}

TEST_F(LibraryListsTest, PinnedTemplatesGoCollectionByCollectionWhateverTheSort) {
    auto first = collection(
        QStringLiteral("First"), 0,
        {QStringLiteral("z pinned"), QStringLiteral("loose"), QStringLiteral("a pinned")});
    auto second = collection(QStringLiteral("Second"), 1, {QStringLiteral("b pinned")});
    auto store = makeStore();
    EXPECT_TRUE(store->pinnedTemplates().empty());
    for (const auto* name : {"z pinned", "a pinned"}) {
        titled(*first, QString::fromUtf8(name))->setIsPinned(true);
    }
    titled(*second, QStringLiteral("b pinned"))->setIsPinned(true);
    store->save();
    store->setSortMode(TemplateSortMode::alphabeticalAZ);
    EXPECT_EQ(titles(store->pinnedTemplates()),
              (QStringList{QStringLiteral("z pinned"), QStringLiteral("a pinned"),
                           QStringLiteral("b pinned")}));
    store->setSearchText(QStringLiteral("A P"));
    EXPECT_EQ(titles(store->pinnedTemplates()), QStringList{QStringLiteral("a pinned")});

    // Under a search the pinned list follows pins, edits and deletes.
    const auto idOf = [&](const char* title) {
        return titled(*first, QString::fromUtf8(title))->persistentModelID();
    };
    store->setSearchText(QStringLiteral("pinned"));
    store->bulkUnpinTemplates({idOf("z pinned")});
    EXPECT_EQ(titles(store->pinnedTemplates()),
              (QStringList{QStringLiteral("a pinned"), QStringLiteral("b pinned")}));
    store->bulkPinTemplates({idOf("loose")});
    TemplateContent content;
    content.body = QStringLiteral("x");
    store->autosaveTemplate(titled(*first, QStringLiteral("loose")),
                            QStringLiteral("loose, now pinned"), content, std::nullopt);
    store->deleteTemplate(titled(*first, QStringLiteral("a pinned")));
    EXPECT_EQ(titles(store->pinnedTemplates()),
              (QStringList{QStringLiteral("loose, now pinned"), QStringLiteral("b pinned")}));
}

// A store left to work its lists out later (the program's start) reads no template for them
// until asked; whichever read comes first gets the whole library at once, and from then on the
// lists follow the library as an eager store's do.
TEST_F(LibraryListsTest, ListsLeftForTheirFirstReadAreWholeOnThatReadAndFollowTheLibrary) {
    auto first = collection(QStringLiteral("First"), 0,
                            {QStringLiteral("a pinned"), QStringLiteral("loose")});
    auto second = collection(QStringLiteral("Second"), 1, {QStringLiteral("b pinned")});
    titled(*first, QStringLiteral("a pinned"))->setIsPinned(true);
    titled(*second, QStringLiteral("b pinned"))->setIsPinned(true);
    context().save();
    const QStringList pinned{QStringLiteral("a pinned"), QStringLiteral("b pinned")};

    using Read = std::function<void(TemplateStore&)>;
    const std::vector<std::pair<const char*, Read>> reads{
        {"pinnedTemplates",
         [&](TemplateStore& store) { EXPECT_EQ(titles(store.pinnedTemplates()), pinned); }},
        {"bindablePinnedTemplates",
         [&](TemplateStore& store) {
             EXPECT_EQ(titles(store.bindablePinnedTemplates().value()), pinned);
         }},
        {"totalTemplateCount",
         [](TemplateStore& store) { EXPECT_EQ(store.totalTemplateCount(), 3); }},
        {"bindableTotalTemplateCount",
         [](TemplateStore& store) { EXPECT_EQ(store.bindableTotalTemplateCount().value(), 3); }},
        {"computeLists",
         [&](TemplateStore& store) {
             store.computeLists();
             EXPECT_EQ(titles(store.pinnedTemplates()), pinned);
         }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        auto store = makeStore(std::nullopt, TemplateStore::ListTiming::onFirstRead);
        QSignalSpy computed(store.get(), &TemplateStore::listsComputedChanged);
        QSignalSpy pinnedChanged(store.get(), &TemplateStore::pinnedTemplatesChanged);
        EXPECT_FALSE(store->listsComputed());
        // What needs no template stays at hand without working the lists out.
        EXPECT_EQ(names(store->filteredCategories()),
                  (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
        EXPECT_FALSE(store->listsComputed());
        read(*store);
        EXPECT_TRUE(store->listsComputed());
        EXPECT_EQ(computed.count(), 1);
        EXPECT_GE(pinnedChanged.count(), 1) << "a screen waiting on the lists hears of them";

        // Bound from then on, not a snapshot.
        store->bulkUnpinTemplates(
            {titled(*second, QStringLiteral("b pinned"))->persistentModelID()});
        EXPECT_EQ(titles(store->pinnedTemplates()), QStringList{QStringLiteral("a pinned")});
        store->computeLists();
        EXPECT_EQ(computed.count(), 1);
        titled(*second, QStringLiteral("b pinned"))->setIsPinned(true);
        context().save();
        store->save();
    }
}

// A list handed out keeps every template it shows whatever the library does after, while the
// lists that follow let go of the templates deleted meanwhile once many have gone.
TEST_F(LibraryListsTest, AListKeepsItsTemplatesAndDeletedOnesAreLetGo) {
    QStringList names;
    for (int i = 0; i < 100; ++i) {
        names << QStringLiteral("Reply %1").arg(i);
    }
    auto replies = collection(QStringLiteral("Replies"), 0, names);
    const auto store = makeStore();
    TemplateList held = store->filteredTemplates(*replies);
    std::vector<std::weak_ptr<PersistentModel>> deleted;
    for (int i = 0; i < 80; ++i) {
        auto item = replies->sortedTemplates().front();
        deleted.push_back(item->weak_from_this());
        ASSERT_EQ(store->deleteTemplate(item), ChangeOutcome::saved);
        item.reset();
        ASSERT_EQ(store->filteredTemplates(*replies).size(), std::size_t(99 - i));
    }
    EXPECT_EQ(titles(held), names);
    held.clear();
    const auto gone = std::count_if(deleted.begin(), deleted.end(),
                                    [](const auto& record) { return record.expired(); });
    EXPECT_GE(gone, 60) << "deleted templates kept for lists nobody holds";
    EXPECT_EQ(titles(store->filteredTemplates(*replies)), names.mid(80));
}

TEST_F(LibraryListsTest, SelectAllTakesOnlyWhatTheListShows) {
    auto work = collection(QStringLiteral("Work"), 0,
                           {QStringLiteral("Refund policy"), QStringLiteral("Shipping")});
    auto home = collection(QStringLiteral("Home"), 1, {QStringLiteral("Refund a friend")});
    auto store = makeStore();
    const auto idOf = [](const std::shared_ptr<Template>& item) {
        return item->persistentModelID();
    };

    store->setSearchText(QStringLiteral("refund"));
    store->selectAllVisibleTemplates();
    EXPECT_EQ(store->selection().selectedIDs(),
              (IdentifierSet{idOf(titled(*work, QStringLiteral("Refund policy"))),
                             idOf(titled(*home, QStringLiteral("Refund a friend")))}));

    store->setSelectedCategory(work);
    store->selectAllVisibleTemplates();
    EXPECT_EQ(store->selection().selectedIDs(),
              IdentifierSet{idOf(titled(*work, QStringLiteral("Refund policy")))});

    titled(*home, QStringLiteral("Refund a friend"))->setIsFavorite(true);
    store->save();
    store->setShowFavoritesOnly(true);
    store->selectAllVisibleTemplates();
    EXPECT_EQ(store->selection().selectedIDs(),
              IdentifierSet{idOf(titled(*home, QStringLiteral("Refund a friend")))});

    store->setSearchText(QStringLiteral("home"));
    store->selectAllVisibleCategories();
    EXPECT_EQ(store->categorySelection().selectedIDs(), IdentifierSet{home->persistentModelID()});
}

} // namespace
