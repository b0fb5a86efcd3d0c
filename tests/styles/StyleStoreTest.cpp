// The style store: its list, limits, change stamps, copies, change notification, failed saves,
// the channel binder, the default styles and the card values.

#include "StylesTestSupport.h"

#include "model/WorkspaceAssembly.h"
#include "palette/ThemeColors.h"
#include "styles/DefaultStyles.h"
#include "styles/StyleCardDisplay.h"
#include "styles/StyleChannelBinder.h"
#include "styles/StylesAssembly.h"
#include "templates/TemplatesAssembly.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

class StyleStoreTest : public StylesTest {
protected:
    // A saved style with `samples` texts, created at the clock's present moment.
    std::shared_ptr<Style> saved(const QString& name, const StyleChannelList& channels = {},
                                 std::optional<QString> orgId = std::nullopt) {
        auto style = Style::create(name, 0, false, true, 7, std::nullopt, orgId, std::nullopt);
        context().insert(style);
        for (const auto& [id, display] : channels) {
            StyleChannelBinder::addIfMissing(style, id, display, context());
        }
        context().save();
        return style;
    }
};

TEST_F(StyleStoreTest, ListsItsWorkspaceNewestFirstAndTiesByName) {
    saved(QStringLiteral("Old"));
    m_clock.advanceSeconds(10);
    saved(QStringLiteral("a"));
    saved(QStringLiteral("B"));
    saved(QStringLiteral("Team"), {}, QStringLiteral("org1"));
    auto store = makeStore();
    auto listed = store->styles();
    std::stable_sort(listed.begin(), listed.end(), [](const auto& x, const auto& y) {
        return StyleStore::creationOrderPrecedes(*x, *y);
    });
    EXPECT_EQ(names(listed), (QStringList{"B", "a", "Old"}));
    EXPECT_FALSE(StyleStore::creationOrderPrecedes(*listed[0], *listed[0]));
    EXPECT_EQ(names(makeStore(QStringLiteral("org1"))->styles()), QStringList{"Team"});
}

TEST_F(StyleStoreTest, CreatesStylesWithTrimmedNamesSeedsColoursAndAtMostFiveChannels) {
    auto store = makeStore();
    StyleChannelList seven;
    for (int i = 1; i <= 7; ++i) {
        seven.push_back({QStringLiteral("app.%1").arg(i), QStringLiteral("App %1").arg(i)});
    }
    seven.insert(seven.begin() + 1, {QStringLiteral("app.1"), QStringLiteral("Again")});
    m_log.clear();
    auto style = store->createStyle(QStringLiteral("  Support\n"), seven);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->name(), "Support");
    EXPECT_EQ(channels(*style), (QStringList{"app.1", "app.2", "app.3", "app.4", "app.5"}));
    EXPECT_EQ(m_log.count(QStringLiteral("Skipped channel on create — cap reached")), 2);
    EXPECT_GT(style->cardSeed().value_or(0), 0);
    EXPECT_EQ(style->cardColorHex(), styleAccentHexes()[styleAccentIndex(u"app.1")]);
    EXPECT_EQ(style->syncVersion(), 0);
    EXPECT_EQ(names(store->styles()), QStringList{"Support"});
    EXPECT_EQ(postsOfChange(), 1);

    auto plain = store->createStyle(QStringLiteral("Plain"), {});
    EXPECT_FALSE(plain->cardColorHex());
    auto same = store->createStyle(QStringLiteral("Same"), {{"app.1", "App"}});
    EXPECT_EQ(same->cardColorHex(), style->cardColorHex());
    // Connections of one channel are numbered across styles.
    EXPECT_EQ(same->channelConnections().front()->sortOrder(), 1);
}

TEST_F(StyleStoreTest, TheChannelBinderKeepsOneBindingPerChannelAndAtMostFive) {
    auto other = saved(QStringLiteral("Other"), {{"web.x.com", "X"}});
    auto third = saved(QStringLiteral("Third"));
    // Sort orders 0 and 3 exist for the channel: the next one is 4, gaps are kept.
    StyleChannelBinder::addIfMissing(third, QStringLiteral("web.x.com"), QStringLiteral("X"),
                                     context());
    third->channelConnections().front()->setSortOrder(3);
    auto style = saved(QStringLiteral("Full"));
    EXPECT_TRUE(StyleChannelBinder::addIfMissing(style, QStringLiteral("web.x.com"),
                                                 QStringLiteral("X"), context()));
    EXPECT_EQ(style->channelConnections().front()->sortOrder(), 4);
    EXPECT_EQ(StyleChannelBinder::nextSortOrder(QStringLiteral("never.bound"), context()), 0);
    // Identifiers differ by letter case: another channel.
    EXPECT_TRUE(StyleChannelBinder::addIfMissing(style, QStringLiteral("WEB.X.COM"),
                                                 QStringLiteral("X"), context()));
    for (const char* id : {"a", "b", "c"}) {
        StyleChannelBinder::addIfMissing(style, QString::fromLatin1(id), {}, context());
    }
    m_log.clear();
    EXPECT_FALSE(StyleChannelBinder::addIfMissing(style, QStringLiteral("a"), {}, context()));
    try {
        StyleChannelBinder::addIfMissing(style, QStringLiteral("sixth"), {}, context());
        ADD_FAILURE() << "a sixth channel was bound";
    } catch (const StyleStoreError& error) {
        EXPECT_EQ(error.limit(), 5);
        EXPECT_EQ(error.userMessage(), "This style is already connected to 5 apps. Remove an "
                                       "existing connection to add a new one.");
    }
    EXPECT_EQ(style->channelConnections().size(), 5u);
    EXPECT_EQ(m_log.count(QStringLiteral("StyleChannelBinder.addIfMissing")), 2);
}

TEST_F(StyleStoreTest, SamplesStopAtTwentyFiveAndEveryChangeIsStamped) {
    auto store = makeStore();
    auto style = store->createStyle(QStringLiteral("Mine"), {});
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(store->addSample(style, AttributedText(QString::number(i))).outcome,
                  StyleChange::saved);
    }
    EXPECT_EQ(style->syncVersion(), 24);
    EXPECT_EQ(style->syncState(), SyncState::pendingUpload);
    const auto last = store->addSample(style, AttributedText(QStringLiteral("last")));
    ASSERT_TRUE(last.sample);
    EXPECT_EQ(last.sample->sortOrder(), 24);
    const int posts = postsOfChange();
    m_log.clear();
    const auto refused = store->addSample(style, AttributedText(QStringLiteral("more")));
    EXPECT_FALSE(refused.sample);
    EXPECT_EQ(refused.outcome, StyleChange::unchanged);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Sample cap reached {styleId=local}")));
    EXPECT_EQ(postsOfChange(), posts);
    EXPECT_EQ(style->samples().size(), 25u);

    m_clock.advanceSeconds(5);
    EXPECT_EQ(store->rename(style, QStringLiteral(" Renamed ")), StyleChange::saved);
    EXPECT_EQ(style->name(), "Renamed");
    EXPECT_EQ(style->syncVersion(), 26);
    EXPECT_EQ(style->updatedAt(), ModelClock::now());
    EXPECT_EQ(store->rename(style, QStringLiteral("   ")), StyleChange::unchanged);
    EXPECT_EQ(store->rename(style, QStringLiteral("Renamed")), StyleChange::unchanged);
    EXPECT_EQ(style->syncVersion(), 26);

    EXPECT_EQ(store->deleteSample(last.sample), StyleChange::saved);
    EXPECT_EQ(style->samples().size(), 24u);
    EXPECT_EQ(style->syncVersion(), 27);
}

TEST_F(StyleStoreTest, DuplicatesCarrySeedColourSamplesAndAtMostFiveConnections) {
    auto store = makeStore();
    auto source = store->createStyle(QStringLiteral("Support"), {{"web.a.com", "A"}});
    for (const char* id : {"b", "c", "d", "e"}) {
        StyleChannelBinder::addIfMissing(source, QString::fromLatin1(id), {}, context());
    }
    store->addSample(source, AttributedText(QStringLiteral("one")));
    auto gap = store->addSample(source, AttributedText(QStringLiteral("three"))).sample;
    gap->setSortOrder(7);
    store->save();

    auto copy = store->duplicate(source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Support (Copy)");
    EXPECT_EQ(copy->cardSeed(), source->cardSeed());
    EXPECT_EQ(copy->cardColorHex(), source->cardColorHex());
    EXPECT_EQ(copy->syncVersion(), 1);
    EXPECT_EQ(copy->syncState(), SyncState::pendingUpload);
    EXPECT_EQ(channels(*copy), channels(*source));
    EXPECT_EQ(sampleTexts(*copy), (QStringList{"one", "three"}));
    QList<qint64> orders;
    for (const auto& sample : copy->samples()) {
        orders << sample->sortOrder();
    }
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(orders, (QList<qint64>{0, 7}));
    EXPECT_EQ(store->duplicate(copy)->name(), "Support (Copy) (Copy)");

    store->selection().setSelectedIDs({source->persistentModelID(), copy->persistentModelID()});
    EXPECT_EQ(store->bulkDuplicateStyles(store->selection().selectedIDs()), StyleChange::saved);
    EXPECT_EQ(store->styles().size(), 5u);
}

TEST_F(StyleStoreTest, EachSaveIsAnnouncedOnceAndEveryStoreRefetchesOncePerTurn) {
    auto store = makeStore();
    auto other = makeStore();
    QSignalSpy otherChanged(other.get(), &StyleStore::stylesChanged);
    store->createStyle(QStringLiteral("One"), {});
    store->createStyle(QStringLiteral("Two"), {});
    store->createStyle(QStringLiteral("Three"), {});
    EXPECT_EQ(postsOfChange(), 3);
    EXPECT_TRUE(other->styles().empty());
    m_clock.runUntilIdle();
    EXPECT_EQ(other->styles().size(), 3u);
    EXPECT_EQ(otherChanged.count(), 1);

    // An empty bulk delete still saves, announces and re-reads.
    EXPECT_EQ(store->bulkDeleteStyles({}), StyleChange::saved);
    EXPECT_EQ(postsOfChange(), 4);
    store->selection().toggle(store->styles().front()->persistentModelID());
    store->bulkDeleteStyles(store->selection().selectedIDs());
    EXPECT_EQ(store->styles().size(), 2u);

    // A store that is gone fetches nothing.
    other.reset();
    store->createStyle(QStringLiteral("Four"), {});
    m_clock.runUntilIdle();
}

// A failed save used to be swallowed: the half-made style stayed in the context, and the next
// save that worked wrote it.
TEST_F(StyleStoreTest, AFailedSaveIsReportedAndLeavesNoHalfMadeStyle) {
    auto store = makeStore();
    auto style = store->createStyle(QStringLiteral("Kept"), {{"a", "A"}});
    failWrites();
    m_log.clear();
    EXPECT_FALSE(store->createStyle(QStringLiteral("Lost"), {{"b", "B"}}));
    EXPECT_TRUE(store->saveError());
    EXPECT_TRUE(m_log.contains(QStringLiteral("StyleStore save failed")));
    const auto added = store->addSample(style, AttributedText(QStringLiteral("lost")));
    EXPECT_EQ(added.outcome, StyleChange::notSaved);
    EXPECT_FALSE(added.sample);
    EXPECT_TRUE(style->samples().empty());
    EXPECT_EQ(store->duplicate(style), nullptr);
    EXPECT_EQ(postsOfChange(), 1);

    m_container->database().exec(QStringLiteral("DROP TRIGGER \"fail_Style_INSERT\""));
    m_container->database().exec(QStringLiteral("DROP TRIGGER \"fail_Style_UPDATE\""));
    m_container->database().exec(QStringLiteral("DROP TRIGGER \"fail_StyleSample_INSERT\""));
    m_container->database().exec(
        QStringLiteral("DROP TRIGGER \"fail_StyleChannelConnection_INSERT\""));
    EXPECT_TRUE(store->save());
    EXPECT_FALSE(store->saveError());
    ModelContext fresh(*m_container);
    EXPECT_EQ(fresh.fetchCount(Style::entityDescription()), 1);
    EXPECT_EQ(fresh.fetchCount(StyleSample::entityDescription()), 0);
    EXPECT_EQ(fresh.fetchCount(StyleChannelConnection::entityDescription()), 1);
}

TEST_F(StyleStoreTest, OnAFileThatAllowsNoSaveNothingIsKeptOrAnnounced) {
    QTemporaryDir dir;
    ModelContainer container(WorkspaceManager::modelSchema(),
                             ModelConfiguration::file(dir.filePath("styles.store"), false));
    StyleStore store({container.mainContext(), std::nullopt, m_defaults, m_notifications, m_clock});
    EXPECT_FALSE(store.createStyle(QStringLiteral("Untitled"), {{"a", "A"}}));
    EXPECT_TRUE(store.styles().empty());
    EXPECT_FALSE(container.mainContext().hasChanges());
    EXPECT_EQ(postsOfChange(), 0);
}

TEST_F(StyleStoreTest, WhatTheStoreSavesIsReadBackFromItsFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.store"));
    {
        ModelContainer container(WorkspaceManager::modelSchema(), ModelConfiguration::file(path));
        StyleStore store(
            {container.mainContext(), std::nullopt, m_defaults, m_notifications, m_clock});
        auto style =
            store.createStyle(QStringLiteral("Support"), {{"web.a.com", "A"}, {"web.b.com", "B"}});
        for (int i = 0; i < 26; ++i) {
            store.addSample(style, AttributedText(QStringLiteral("sample %1").arg(i)));
        }
        store.duplicate(style);
        EXPECT_EQ(postsOfChange(), 27);
    }
    ModelContainer reopened(WorkspaceManager::modelSchema(), ModelConfiguration::file(path));
    StyleStore store({reopened.mainContext(), std::nullopt, m_defaults, m_notifications, m_clock});
    ASSERT_EQ(store.styles().size(), 2u);
    for (const auto& style : store.styles()) {
        EXPECT_EQ(style->samples().size(), 25u);
        EXPECT_EQ(channels(*style), (QStringList{"web.a.com", "web.b.com"}));
    }
    QStringList listed = names(store.styles());
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Support", "Support (Copy)"}));
    const auto original = store.styles().front()->name() == QStringLiteral("Support")
                              ? store.styles().front()
                              : store.styles().back();
    EXPECT_EQ(original->syncVersion(), 25);
    EXPECT_EQ(sampleTexts(*original).front(), "sample 0");
}

TEST_F(StyleStoreTest, DefaultStylesAreSeededOnceWithTenSamplesEach) {
    auto store = makeStore();
    store->seedDefaultStylesIfNeeded();
    ASSERT_EQ(store->styles().size(), 4u);
    for (const auto& style : store->styles()) {
        EXPECT_EQ(style->samples().size(), 10u) << style->name().toStdString();
        EXPECT_EQ(style->syncVersion(), 10);
        EXPECT_EQ(style->syncState(), SyncState::pendingUpload);
    }
    const auto slack =
        std::find_if(store->styles().begin(), store->styles().end(), [](const auto& style) {
            return style->name() == QStringLiteral("Casual Slack");
        });
    ASSERT_NE(slack, store->styles().end());
    EXPECT_EQ(channels(**slack), QStringList{"com.tinyspeck.slackmacgap"});
    EXPECT_EQ(sampleTexts(**slack).front(),
              QStringLiteral("hey \u2014 sounds good, lemme know when you're free \U0001F44D"));
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("Default styles seed pass complete {created=4, skipped=0}")));
    EXPECT_EQ(m_defaults.boolValue(QString::fromLatin1(StyleStore::kDefaultsSeededKey)), true);

    // Done once: deleting them all brings nothing back.
    store->bulkDeleteStyles([&] {
        IdentifierSet ids;
        for (const auto& style : store->styles()) {
            ids.insert(style->persistentModelID());
        }
        return ids;
    }());
    m_log.clear();
    makeStore()->seedDefaultStylesIfNeeded();
    EXPECT_TRUE(makeStore()->styles().empty());
    EXPECT_FALSE(m_log.contains(QStringLiteral("Default styles seed pass")));
}

TEST_F(StyleStoreTest, TheHelpDeskSamplesKeepTheirLengths) {
    const auto& table = defaultStyles();
    ASSERT_EQ(table.size(), 4u);
    const std::pair<int, int> ranges[] = {{1, 200}, {130, 330}, {300, 490}, {360, 590}};
    for (std::size_t row = 0; row < table.size(); ++row) {
        ASSERT_EQ(table[row].samples.size(), 10);
        for (const QString& sample : table[row].samples) {
            EXPECT_GE(sample.size(), ranges[row].first) << sample.toStdString();
            EXPECT_LE(sample.size(), ranges[row].second) << sample.toStdString();
        }
    }
}

TEST_F(StyleStoreTest, SeedingSkipsAChannelTheUserAlreadyHas) {
    saved(QStringLiteral("Mine"), {{"com.tinyspeck.slackmacgap", "Slack"}});
    saved(QStringLiteral("Team"), {{"web.zendesk.com", "Zendesk"}}, QStringLiteral("org1"));
    auto store = makeStore();
    store->seedDefaultStylesIfNeeded();
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("Default styles seed pass complete {created=3, skipped=1}")));
    QStringList listed = names(store->styles());
    listed.sort();
    EXPECT_EQ(listed,
              (QStringList{"HelpSpot Replies", "Intercom Support", "Mine", "Zendesk Replies"}));
}

// A failed save used to leave the flag set over a half-seeded library, so the defaults never
// came back.
TEST_F(StyleStoreTest, ASeedPassWhoseSaveFailsLeavesTheFlagUnsetAndNoHalfStyle) {
    auto store = makeStore();
    failWrites();
    store->seedDefaultStylesIfNeeded();
    EXPECT_FALSE(m_defaults.boolValue(QString::fromLatin1(StyleStore::kDefaultsSeededKey)));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Default styles seed pass stopped — save failed")));
    EXPECT_FALSE(m_log.contains(QStringLiteral("Default styles seed pass complete")));
    ModelContext fresh(*m_container);
    EXPECT_EQ(fresh.fetchCount(Style::entityDescription()), 0);
}

TEST_F(StyleStoreTest, TheWorkspaceManagerBuildsAndSeedsStyleStores) {
    StylesAssembly styles(m_clock, m_defaults, m_notifications);
    TemplatesAssembly templates(m_clock, m_defaults, m_notifications);
    const WorkspaceAssembly workspace({std::move(m_container), false},
                                      styles.storeFactory(templates.storeFactory()), m_defaults);
    auto store = StylesAssembly::currentStore(*workspace.manager);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->styles().size(), 4u);
    EXPECT_TRUE(TemplatesAssembly::currentStore(*workspace.manager));
    workspace.manager->switchWorkspace(Workspace::teamPlaceholder());
    auto next = StylesAssembly::currentStore(*workspace.manager);
    ASSERT_TRUE(next);
    EXPECT_NE(next, store);
}

TEST_F(StyleStoreTest, CardsShowTheFirstChannelItsIconAndTheAccent) {
    auto general = saved(QStringLiteral("General style"));
    general->setCardSeed(std::nullopt);
    const StyleCardDisplay plain(*general);
    EXPECT_EQ(plain.collectionName, "General");
    EXPECT_EQ(plain.collectionEmoji, QStringLiteral("\u2728"));
    EXPECT_FALSE(plain.brandIconAsset);
    EXPECT_FALSE(plain.brandHost);
    EXPECT_EQ(plain.accentHex, styleAccentHexes()[styleAccentIndex(u"com.penwick.general")]);
    EXPECT_EQ(plain.seed, StyleCardDisplay(*general).seed);
    EXPECT_EQ(plain.stableIdentifierSlug, general->uniqueKey());

    struct Case {
        QString channel;
        QString display;
        QString emoji;
        std::optional<QString> asset;
        std::optional<QString> host;
    };
    const Case cases[] = {
        {"com.tinyspeck.slackmacgap", "Slack", "\U0001F4AC", "Icons/channel-slack", {}},
        {"web.helpspot.com", "HelpSpot", "\u2728", {}, "helpspot.com"},
        {"web.", "Web", "\u2728", {}, {}},
        {"web.acme.zendesk.com", "Zendesk", "\U0001F3AB", "Icons/channel-zendesk", {}},
        {"com.example", "slack", "\u2728", {}, {}},
    };
    for (const Case& c : cases) {
        auto style = saved(c.display, {{c.channel, c.display}});
        const StyleCardDisplay card(*style);
        EXPECT_EQ(card.collectionName, c.display);
        EXPECT_EQ(card.collectionEmoji, c.emoji) << c.channel.toStdString();
        EXPECT_EQ(card.brandIconAsset, c.asset) << c.channel.toStdString();
        EXPECT_EQ(card.brandHost, c.host) << c.channel.toStdString();
        EXPECT_EQ(card.accentHex, styleAccentHexes()[styleAccentIndex(c.channel)]);
    }

    auto stored = saved(QStringLiteral("Stored"), {{"com.tinyspeck.slackmacgap", "Slack"}});
    stored->setCardColorHex(QStringLiteral("#abcdef"));
    stored->setCardSeed(-1);
    const StyleCardDisplay card(*stored);
    EXPECT_EQ(card.accentHex, "#abcdef");
    EXPECT_EQ(card.accentColor, QColor(0xab, 0xcd, 0xef));
    EXPECT_EQ(card.seed, ~quint64(0));
    EXPECT_EQ(card.sampleCount, 0);
}

} // namespace
