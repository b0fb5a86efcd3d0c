// Reordering and moving templates, and the bulk actions on the template selection.

#include "TemplatesTestSupport.h"

#include "editor/core/RichTextCodec.h"

using namespace penwick;
using namespace penwick::test;

namespace {

class TemplateMovesTest : public TemplatesTest {
protected:
    IdentifierSet ids(const TemplateCategory& category, const QStringList& wanted) {
        IdentifierSet out;
        for (const QString& title : wanted) {
            out.insert(titled(category, title)->persistentModelID());
        }
        return out;
    }
    static std::vector<qint64> orders(const TemplateList& items) {
        std::vector<qint64> out;
        for (const auto& item : items) {
            out.push_back(item->sortOrder());
        }
        return out;
    }
};

TEST_F(TemplateMovesTest, DraggingRenumbersTheCollectionWithoutStamps) {
    struct Case {
        const char* dragged;
        const char* target;
        QStringList expected;
    };
    const Case cases[] = {
        {"A", "C", {"B", "C", "A", "D"}},
        {"D", "B", {"A", "D", "B", "C"}},
        {"B", "A", {"B", "A", "C", "D"}},
    };
    for (const Case& c : cases) {
        auto work = collection(QString::fromUtf8(c.dragged) + QString::fromUtf8(c.target), 0,
                               {"A", "B", "C", "D"});
        auto store = makeStore();
        EXPECT_EQ(store->reorderTemplates(titled(*work, QString::fromUtf8(c.dragged)),
                                          titled(*work, QString::fromUtf8(c.target)), *work),
                  ChangeOutcome::saved);
        const TemplateList after = work->sortedTemplates();
        EXPECT_EQ(titles(after), c.expected) << c.dragged << " onto " << c.target;
        EXPECT_EQ(orders(after), (std::vector<qint64>{0, 1, 2, 3}));
        for (const auto& item : after) {
            EXPECT_EQ(item->syncVersion(), 0);
            EXPECT_FALSE(item->updatedAt());
        }
    }
}

TEST_F(TemplateMovesTest, DraggingOverTiesKeepsTheirStoredOrder) {
    auto work = collection(QStringLiteral("Work"), 0, {"X", "Y", "Z", "W"});
    titled(*work, QStringLiteral("X"))->setSortOrder(0);
    titled(*work, QStringLiteral("Y"))->setSortOrder(0);
    titled(*work, QStringLiteral("Z"))->setSortOrder(7);
    titled(*work, QStringLiteral("W"))->setSortOrder(9);
    context().save();
    auto store = makeStore();
    int posted = 0;
    const auto observer = m_notifications.observe(
        QString::fromLatin1(TemplateStore::kTemplateDidChange), [&](const QVariant&) { ++posted; });

    EXPECT_EQ(store->reorderTemplates(titled(*work, QStringLiteral("X")),
                                      titled(*work, QStringLiteral("X")), *work),
              ChangeOutcome::unchanged);
    auto stranger = collection(QStringLiteral("Other"), 1, {"Q"});
    EXPECT_EQ(store->reorderTemplates(titled(*stranger, QStringLiteral("Q")),
                                      titled(*work, QStringLiteral("X")), *work),
              ChangeOutcome::unchanged);
    EXPECT_EQ(posted, 0);

    store->reorderTemplates(titled(*work, QStringLiteral("W")), titled(*work, QStringLiteral("Z")),
                            *work);
    EXPECT_EQ(titles(work->sortedTemplates()), (QStringList{"X", "Y", "W", "Z"}));
    EXPECT_EQ(orders(work->sortedTemplates()), (std::vector<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(posted, 1);
}

TEST_F(TemplateMovesTest, MovingPutsTheTemplateLastAndLeavesTheGap) {
    auto from = collection(QStringLiteral("From"), 0, {"a", "b", "c"});
    auto to = collection(QStringLiteral("To"), 1, {"x", "y", "z"});
    auto store = makeStore();
    auto b = titled(*from, QStringLiteral("b"));
    m_log.clear();

    EXPECT_EQ(store->moveTemplate(b, from), ChangeOutcome::unchanged);
    EXPECT_TRUE(m_log.lines().isEmpty());
    EXPECT_EQ(store->moveTemplate(b, to), ChangeOutcome::saved);
    EXPECT_EQ(b->category(), to);
    EXPECT_EQ(b->sortOrder(), 4);
    EXPECT_EQ(titles(to->sortedTemplates()), (QStringList{"x", "y", "z", "b"}));
    EXPECT_EQ(orders(from->sortedTemplates()), (std::vector<qint64>{0, 2}));
    EXPECT_EQ(b->syncVersion(), 1);
    EXPECT_EQ(b->syncState(), SyncState::pendingUpload);
    EXPECT_EQ(
        m_log.lines(QStringLiteral("app")),
        QStringList{QStringLiteral("Moved template to category {category=%1, template=%2}")
                        .arg(TemplateStore::analyticsId(*to), TemplateStore::analyticsId(*b))});
    EXPECT_EQ(eventNames().last(), QStringLiteral("Template Moved"));
}

TEST_F(TemplateMovesTest, BulkMoveAppendsInSelectionOrderAndCountsEverySelected) {
    auto from = collection(QStringLiteral("From"), 0, {"a", "b"});
    auto to = collection(QStringLiteral("To"), 1, {"v", "w", "x", "y", "z"});
    auto store = makeStore();
    m_log.clear();
    EXPECT_EQ(store->bulkMoveTemplates(ids(*from, {"a", "b"}) + ids(*to, {"x"}), to),
              ChangeOutcome::saved);
    EXPECT_EQ(titled(*to, QStringLiteral("a"))->sortOrder(), 5);
    EXPECT_EQ(titled(*to, QStringLiteral("b"))->sortOrder(), 6);
    EXPECT_EQ(titled(*to, QStringLiteral("x"))->sortOrder(), 2);
    EXPECT_EQ(titled(*to, QStringLiteral("x"))->syncVersion(), 0);
    EXPECT_TRUE(from->templates().empty());
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Bulk moved templates {count=3, to=%1}")
                              .arg(TemplateStore::analyticsId(*to))});
    // Moves send no event of their own in bulk.
    EXPECT_TRUE(eventNames().isEmpty());
}

TEST_F(TemplateMovesTest, BulkPinAndUnpinChangeOnlyWhatDiffers) {
    auto work = collection(QStringLiteral("Work"), 0, {"a", "b", "c", "d", "e"});
    titled(*work, QStringLiteral("a"))->setIsPinned(true);
    titled(*work, QStringLiteral("b"))->setIsPinned(true);
    context().save();
    auto store = makeStore();
    m_log.clear();
    const IdentifierSet all = ids(*work, {"a", "b", "c", "d", "e"});

    EXPECT_EQ(store->bulkPinTemplates(all), ChangeOutcome::saved);
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Bulk pinned templates {count=3}")});
    EXPECT_EQ(titled(*work, QStringLiteral("a"))->syncVersion(), 0);
    EXPECT_EQ(titled(*work, QStringLiteral("c"))->syncVersion(), 1);
    EXPECT_EQ(store->pinnedTemplates().size(), 5u);

    m_log.clear();
    EXPECT_EQ(store->bulkPinTemplates(all), ChangeOutcome::unchanged);
    EXPECT_TRUE(m_log.lines().isEmpty());
    EXPECT_EQ(store->bulkUnpinTemplates(ids(*work, {"a", "c"})), ChangeOutcome::saved);
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Bulk unpinned templates {count=2}")});
    EXPECT_EQ(titled(*work, QStringLiteral("c"))->syncVersion(), 2);
}

TEST_F(TemplateMovesTest, BulkDuplicatesAreNewRecordsWithTheirCounts) {
    auto work = collection(QStringLiteral("Work"), 0, {"a", "b", "c", "d"});
    auto source = titled(*work, QStringLiteral("b"));
    TemplateContent content;
    content.body = QStringLiteral("Thanks, caf\u00E9 e\u0301 friends");
    // The rich forms hold the same text: the library stores the plain form of the rich one.
    content.richBody = PlatformRichTextCodec().writeRtf(AttributedText(content.body));
    content.richBodyHTML = QStringLiteral("<p>") + content.body + QStringLiteral("</p>");
    content.annotationsData = QByteArray("{}");
    auto store = makeStore();
    store->saveVersion(source, QStringLiteral("b"), content, QStringLiteral("kw"));
    store->recordTemplateUse(source, QStringLiteral("editor_copy"));
    store->bulkPinTemplates(ids(*work, {"b"}));

    EXPECT_EQ(store->bulkDuplicateTemplates(ids(*work, {"b", "c"})), ChangeOutcome::saved);
    auto copy = titled(*work, QStringLiteral("b (Copy)"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->sortOrder(), 4);
    EXPECT_EQ(titled(*work, QStringLiteral("c (Copy)"))->sortOrder(), 5);
    EXPECT_EQ(copy->body(), content.body);
    EXPECT_EQ(copy->richBody(), content.richBody);
    EXPECT_EQ(copy->annotationsData(), content.annotationsData);
    EXPECT_FALSE(copy->richBodyHTML());
    EXPECT_FALSE(copy->snippetKeyword());
    EXPECT_EQ(copy->wordCount(), 4);
    EXPECT_EQ(copy->charCount(), 22);
    EXPECT_EQ(copy->wordCount(), source->wordCount());
    EXPECT_EQ(copy->charCount(), source->charCount());
    EXPECT_EQ(copy->usageCount(), 0);
    EXPECT_EQ(copy->currentVersion(), 0);
    EXPECT_FALSE(copy->isPinned());
    EXPECT_TRUE(copy->versions().empty());
    EXPECT_NE(copy->stableId(), source->stableId());
    EXPECT_EQ(copy->syncState(), SyncState::local);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Bulk duplicated templates {count=2}")));

    store->bulkDuplicateTemplates(IdentifierSet{copy->persistentModelID()});
    EXPECT_TRUE(titled(*work, QStringLiteral("b (Copy) (Copy)")));
}

TEST_F(TemplateMovesTest, BulkDeleteSparesWhatASearchHides) {
    auto work = collection(QStringLiteral("Work"), 0, {"Refund", "Shipping", "Refund again"});
    auto store = makeStore();
    const IdentifierSet all = ids(*work, {"Refund", "Shipping", "Refund again"});
    store->selection().selectAll(all);
    store->setSearchText(QStringLiteral("refund"));
    m_log.clear();

    EXPECT_EQ(store->bulkDeleteTemplates(store->selection().selectedIDs()), ChangeOutcome::saved);
    EXPECT_EQ(titles(work->sortedTemplates()), QStringList{QStringLiteral("Shipping")});
    EXPECT_EQ(m_log.lines(QStringLiteral("app")),
              QStringList{QStringLiteral("Bulk deleted templates {count=2}")});
    // No event per template in bulk.
    EXPECT_TRUE(eventNames().isEmpty());
    // Nothing of the selection shows any more: nothing to do.
    EXPECT_EQ(store->bulkDeleteTemplates(all), ChangeOutcome::unchanged);
}

TEST_F(TemplateMovesTest, EmptyAndForeignSelectionsChangeNothing) {
    auto work = collection(QStringLiteral("Work"), 0, {"a"});
    auto org = collection(QStringLiteral("Org"), 1, {"o"}, QStringLiteral("org-1"));
    auto store = makeStore();
    m_log.clear();
    const IdentifierSet foreign = ids(*org, {"o"});
    for (const IdentifierSet& set : {IdentifierSet(), foreign}) {
        EXPECT_EQ(store->bulkDeleteTemplates(set), ChangeOutcome::unchanged);
        EXPECT_EQ(store->bulkMoveTemplates(set, work), ChangeOutcome::unchanged);
        EXPECT_EQ(store->bulkPinTemplates(set), ChangeOutcome::unchanged);
        EXPECT_EQ(store->bulkUnpinTemplates(set), ChangeOutcome::unchanged);
        EXPECT_EQ(store->bulkDuplicateTemplates(set), ChangeOutcome::unchanged);
    }
    EXPECT_TRUE(m_log.lines().isEmpty());
    EXPECT_EQ(org->templates().size(), 1u);
}

TEST_F(TemplateMovesTest, AFailedSaveClaimsNoSuccess) {
    auto from = collection(QStringLiteral("From"), 0, {"a"});
    auto to = collection(QStringLiteral("To"), 1);
    auto store = makeStore();
    failWrites();
    m_log.clear();
    EXPECT_EQ(store->moveTemplate(titled(*from, QStringLiteral("a")), to), ChangeOutcome::notSaved);
    EXPECT_EQ(store->bulkPinTemplates(ids(*to, {"a"})), ChangeOutcome::notSaved);
    for (const QString& line : m_log.lines()) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("Failed to save templates")))
            << line.toStdString();
    }
    EXPECT_TRUE(eventNames().isEmpty());
    EXPECT_TRUE(store->saveError());
}

} // namespace
