// The keyword store: which templates enter the cache, duplicates, per-template updates, the
// debounced rebuild and workspace switches.
#include "expansion/SnippetTestSupport.h"
#include "support/TaskTestUtil.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"

using namespace penwick;
using namespace std::chrono_literals;

namespace {

class SnippetStoreTest : public test::SnippetTest {
protected:
    SnippetStore& store() { return service().store(); }
    QStringList keywords() { return store().matcher.cache.keys(); }
};

TEST_F(SnippetStoreTest, RebuildsFromTheWorkspacesValidKeywords) {
    store().rebuildCache();
    EXPECT_TRUE(log.contains("Cannot rebuild cache — modelContext not set"));

    addTemplate("Two", "b", "ab");
    addTemplate("Digits", "b", "12");
    addTemplate("Long", "b", QString(32, 'x'));
    for (const char* bad : {"a", "Ab", "a-b", "a b", "\u00e91"})
        addTemplate("Bad", "b", QString::fromUtf8(bad));
    addTemplate("TooLong", "b", QString(33, 'y'));
    addTemplate("None", "b", std::nullopt);
    addTemplate("Other org", "b", "org", QStringLiteral("org-1"));
    addTemplate("First hi", "first", "hi");
    addTemplate("Second hi", "second", "hi");

    const int before = int(log.lines().size());
    store().configure(&context(), std::nullopt, {});
    EXPECT_EQ(keywords(), QStringList({"12", "ab", "hi", QString(32, 'x')}));
    EXPECT_EQ(store().matcher.cache.value("hi").body, "first") << "the earlier template keeps it";
    // Counts only: keywords and titles are the user's private words.
    EXPECT_TRUE(
        log.contains("Snippet cache rebuilt {count=4, duplicatesIgnored=1, orgId=personal}"));
    EXPECT_EQ(log.lines().size(), before + 1) << "invalid keywords are left out silently";
}

TEST_F(SnippetStoreTest, AnUpdateNeverTakesAKeywordAnotherTemplateStillHolds) {
    auto first = addTemplate("First", "first", "hi");
    auto second = addTemplate("Second", "second", "yo");
    store().configure(&context(), std::nullopt, {});

    test::setKeyword(context(), *second, QStringLiteral("hi"));
    store().updateCache(*second);
    EXPECT_EQ(store().matcher.cache.value("hi").body, "first");
    EXPECT_FALSE(store().matcher.cache.contains("yo")) << "its old keyword is gone";
    EXPECT_TRUE(log.contains("Duplicate snippet keyword ignored"));
    EXPECT_FALSE(log.contains("keyword="));

    // Once the holder lets go, the keyword is free.
    test::setKeyword(context(), *first, QStringLiteral("bye"));
    store().updateCache(*second);
    EXPECT_EQ(store().matcher.cache.value("hi").body, "second");
    store().updateCache(*first);
    EXPECT_EQ(keywords(), QStringList({"bye", "hi"}));

    // Clearing a keyword removes the entry at once; another organisation's template never enters.
    test::setKeyword(context(), *first, std::nullopt);
    store().updateCache(*first);
    EXPECT_EQ(keywords(), QStringList({"hi"}));
    auto foreign = addTemplate("Foreign", "x", "fx", QStringLiteral("org-1"));
    store().updateCache(*foreign);
    EXPECT_EQ(keywords(), QStringList({"hi"}));
}

TEST_F(SnippetStoreTest, AWorkspaceSwitchDropsTheOldKeywordsAndAnyKeywordBeingTyped) {
    addTemplate("Personal", "p", "pp");
    addTemplate("Team", "t", "tt", QStringLiteral("org-1"));
    startService();
    EXPECT_EQ(keywords(), QStringList({"pp"}));
    test::SnippetTest::type(";p");
    ASSERT_TRUE(store().matcher.isCollecting);

    store().configure(&context(), QStringLiteral("org-1"), {});
    EXPECT_EQ(keywords(), QStringList({"tt"}));
    EXPECT_FALSE(store().matcher.isCollecting);
    EXPECT_TRUE(log.contains("orgId=org-1"));
    type("p ;pp ");
    settle();
    EXPECT_EQ(injector().taps().size(), 0) << "the old workspace's keyword no longer expands";
}

TEST_F(SnippetStoreTest, FollowsTheWorkspaceManagersCurrentStore) {
    addTemplate("Personal", "p", "pp");
    addTemplate("Team", "t", "tt", QStringLiteral("org-1"));
    // The manager's own flow builds the store; here the assembly's lookup is what matters.
    auto personal = test::makeTemplateStore(context(), std::nullopt, defaults, notifications);
    store().configure(&context(), std::nullopt, personal);
    EXPECT_EQ(keywords(), QStringList({"pp"}));
    auto team =
        test::makeTemplateStore(context(), QStringLiteral("org-1"), defaults, notifications);
    store().configure(&context(), QStringLiteral("org-1"), team);
    EXPECT_EQ(keywords(), QStringList({"tt"}));
}

TEST_F(SnippetStoreTest, RebuildsOnce300msAfterABurstOfSavesWhileRunning) {
    startService();
    addTemplate("Sig", "s", "sig");
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            scheduler.advance(50ms);
        notifications.post(test::templateDidChange);
    }
    EXPECT_FALSE(store().matcher.cache.contains("sig"));
    scheduler.advance(299ms);
    EXPECT_FALSE(store().matcher.cache.contains("sig"));
    scheduler.advance(1ms);
    EXPECT_TRUE(store().matcher.cache.contains("sig"));
    EXPECT_EQ(log.lines().filter("Snippet cache rebuilt — template changed").size(), 1);

    service().stop();
    addTemplate("Other", "o", "oo");
    notifications.post(test::templateDidChange);
    scheduler.advance(1s);
    EXPECT_FALSE(store().matcher.cache.contains("oo")) << "stopped: saves do not rebuild";
}

TEST_F(SnippetStoreTest, CountsAUseThroughTheTemplateStore) {
    auto item = addTemplate("Sig", "s", "sig");
    auto templates = test::makeTemplateStore(context(), std::nullopt, defaults, notifications);
    store().configure(&context(), std::nullopt, templates);
    store().recordUsage(test::idOf(*item));
    EXPECT_EQ(test::usageCountOf(*item), 1);
    EXPECT_TRUE(log.contains("Recorded snippet usage"));
    EXPECT_FALSE(log.contains("Sig"));
}

// Wired as the application wires it: the library's stores keep the snippet service's cache.
TEST_F(SnippetStoreTest, TheLibrarysChangesReachTheCacheEntryByEntryWithoutARebuild) {
    TemplatesAssembly assembly(scheduler, defaults, notifications);
    assembly.connect(service().sharedStore());
    const auto library = std::dynamic_pointer_cast<TemplateStore>(
        assembly.storeFactory()->makeTemplateStore(context(), std::nullopt));
    store().configure(&context(), std::nullopt, library);
    service().start();
    const auto rebuilds = [&] { return log.lines().filter("Snippet cache rebuilt").size(); };
    const auto before = rebuilds();
    const auto replies = library->addCategory("Replies", "34C759", "2EAD4F").record;

    const auto first = library->addTemplate(replies, "First", {.body = "one"}, "sig").record;
    const auto second = library->addTemplate(replies, "Second", {.body = "two"}, "sig").record;
    EXPECT_EQ(store().matcher.cache.value("sig").body, "one") << "entered at once";

    // An expansion counts a use: the keywords stay as they are, nothing is rebuilt.
    store().recordUsage(test::idOf(*first));
    EXPECT_EQ(test::usageCountOf(*first), 1);

    // A deleted holder hands its keyword to the next template that has it.
    ASSERT_EQ(library->deleteTemplate(first), ChangeOutcome::saved);
    EXPECT_EQ(store().matcher.cache.value("sig").body, "two");
    ASSERT_EQ(library->deleteTemplate(second), ChangeOutcome::saved);
    EXPECT_FALSE(store().matcher.cache.contains("sig"));
    scheduler.advance(1s);
    EXPECT_EQ(rebuilds(), before) << "every change was applied entry by entry";

    // What the store cannot describe entry by entry (a collection deleted with its templates)
    // is rebuilt after the pause.
    library->addTemplate(replies, "Third", {.body = "three"}, "yo");
    ASSERT_EQ(library->deleteCategory(replies), ChangeOutcome::saved);
    scheduler.advance(300ms);
    EXPECT_FALSE(store().matcher.cache.contains("yo"));
    EXPECT_EQ(rebuilds(), before + 2) << "the rebuild and its own line";
}

} // namespace
