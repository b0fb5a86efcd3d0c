#include "ai/TemplateEmbeddingIndexer.h"
#include "ai/RetrievalAssembly.h"
#include "ai/RetrievalTestSupport.h"
#include "ai/StyleEmbeddingIndexer.h"
#include "ai/TemplateEmbeddingService.h"
#include "foundation/UserDefaults.h"
#include "support/TaskTestUtil.h"

#include <QCryptographicHash>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace penwick {
namespace {

using namespace std::chrono_literals;
using S = TemplateEmbeddingScript;

class TemplateIndexerTest : public test::RetrievalStoreTest {
public:
    TemplateIndexerTest() {
        indexer.setModelContext(&context());
        indexer.setEmbeddingService(service);
        indexer.setTranslator(&translator);
    }

    // Work still suspended when a test ends is resumed, so it ends and frees what it holds.
    void TearDown() override {
        indexer.stop();
        m_clock.runUntilIdle();
    }

    // Starts the indexer and runs its first sweeps.
    void start() {
        indexer.start();
        m_clock.runPending();
    }

    // The saved row of a template, read through a context of its own.
    std::shared_ptr<TemplateEmbedding> savedRow(const std::shared_ptr<Template>& t) {
        for (const auto& row : saved<TemplateEmbedding>()) {
            if (row->templateId() == t->stableId()) {
                return row;
            }
        }
        return nullptr;
    }

    int savedVectors() {
        int count = 0;
        for (const auto& row : saved<TemplateEmbedding>()) {
            count += row->vectorNative().isEmpty() ? 0 : 1;
        }
        return count;
    }

    static QString textOf(const std::shared_ptr<Template>& t) {
        return t->title() + QLatin1Char('\n') + t->body();
    }

    std::shared_ptr<test::FakeEmbeddingProvider> provider =
        std::make_shared<test::FakeEmbeddingProvider>(m_clock);
    std::shared_ptr<TemplateEmbeddingService> service =
        std::make_shared<TemplateEmbeddingService>(provider, m_clock);
    test::FakeTemplateBodyTranslator translator{m_clock};
    TemplateEmbeddingIndexer indexer{m_clock, m_clock};
};

TEST_F(TemplateIndexerTest, StartNeedsItsCollaboratorsAndStartAndStopAreHarmlessTwice) {
    TemplateEmbeddingIndexer bare(m_clock, m_clock);
    bare.stop();
    bare.start();
    EXPECT_FALSE(bare.isRunning());
    EXPECT_FALSE(bare.hasSweepTask());
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("TemplateEmbeddingIndexer.start skipped — dependencies not configured")));

    m_log.clear();
    indexer.setOrgId(QStringLiteral("org-1"));
    indexer.start();
    indexer.start();
    EXPECT_TRUE(indexer.isRunning());
    EXPECT_EQ(m_log.lines(QStringLiteral("ai")),
              QStringList{QStringLiteral("TemplateEmbeddingIndexer.start {orgId=org-1}")});
    indexer.stop();
    indexer.stop();
    EXPECT_FALSE(indexer.isRunning());
    EXPECT_EQ(m_log.count(QStringLiteral("TemplateEmbeddingIndexer.stop")), 1);
}

TEST_F(TemplateIndexerTest, ANewTemplateIsEmbeddedInTheFirstSweepAndTheNextFindsNothing) {
    provider->recognizer.addRule(QStringLiteral("Hallo"), QStringLiteral("de"));
    auto english = addTemplate(QStringLiteral("Shipping update"), QStringLiteral("On its way."));
    auto russianByField = addTemplate(QStringLiteral("Доставка"), QStringLiteral("В пути."),
                                      std::nullopt, QStringLiteral("ru"));
    auto blank = addTemplate(QStringLiteral("  "), QStringLiteral(" \n"));
    auto otherWorkspace =
        addTemplate(QStringLiteral("Team"), QStringLiteral("x"), QStringLiteral("org-1"));
    start();

    const auto row = savedRow(english);
    ASSERT_TRUE(row);
    EXPECT_EQ(decodeFloatVector(row->vectorNative()),
              HashedNgramEmbedder::embed(textOf(english), S::latin));
    EXPECT_EQ(row->dimension(), HashedNgramEmbedder::kDimension);
    EXPECT_EQ(row->modelIdentifier(), QStringLiteral("Fake.latin.v1"));
    EXPECT_EQ(row->modelVersion(), 1);
    EXPECT_EQ(row->nativeScriptCode(), QStringLiteral("latin"));
    EXPECT_FALSE(row->needsReindex());
    EXPECT_TRUE(row->vectorEnglish().isEmpty());
    // No language recognised: the template's own, then English.
    EXPECT_EQ(savedRow(russianByField)->nativeScriptCode(), QStringLiteral("cyrillic"));
    EXPECT_FALSE(savedRow(blank));
    EXPECT_FALSE(savedRow(otherWorkspace));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Embedded template {dim=384, script=latin}")));

    // The second sweep found nothing, so the loop waits out its pause.
    EXPECT_TRUE(indexer.isSleeping());
    EXPECT_EQ(provider->embedded.size(), 2);
    auto later = addTemplate(QStringLiteral("Hallo"), QStringLiteral("Wie geht's?"));
    m_clock.advance(29s);
    EXPECT_FALSE(savedRow(later));
    m_clock.advance(1s);
    ASSERT_TRUE(savedRow(later));
    EXPECT_EQ(provider->embedded.size(), 3);
    indexer.stop();
}

TEST_F(TemplateIndexerTest, FlaggedRowsAreEmbeddedFourAtATimeWithOneSavePerBatch) {
    provider->latency = 1s;
    for (int i = 0; i < 10; ++i) {
        addTemplate(QStringLiteral("Template %1").arg(i), QStringLiteral("Body %1").arg(i));
    }
    start();
    EXPECT_EQ(provider->inFlight, 4);
    EXPECT_EQ(savedVectors(), 0);
    m_clock.advance(1s);
    EXPECT_EQ(savedVectors(), 4);
    m_clock.advance(1s);
    EXPECT_EQ(savedVectors(), 8);
    EXPECT_EQ(provider->inFlight, 2);
    m_clock.advance(1s);
    EXPECT_EQ(savedVectors(), 10);
    EXPECT_EQ(provider->maxInFlight, 4);
    EXPECT_TRUE(indexer.isSleeping());
    indexer.stop();
}

// The queue and the templates are read once per drain; a later batch still embeds what the
// template says when its turn comes, and a template deleted meanwhile loses its row.
TEST_F(TemplateIndexerTest, LaterBatchesOfADrainReadTheTemplatesAsTheyAreThen) {
    provider->latency = 1s;
    std::vector<std::shared_ptr<Template>> templates;
    for (int i = 0; i < 6; ++i) {
        templates.push_back(
            addTemplate(QStringLiteral("Template %1").arg(i), QStringLiteral("Body %1").arg(i)));
    }
    start();
    ASSERT_EQ(provider->inFlight, 4);
    editTemplate(templates[4], QStringLiteral("Edited while the first batch ran"));
    context().remove(templates[5]);
    context().save();
    m_clock.advance(2s);
    EXPECT_TRUE(provider->embedded.contains(
        QStringLiteral("Template 4\nEdited while the first batch ran")));
    EXPECT_EQ(provider->callsFor(QStringLiteral("Body 4")), 0);
    EXPECT_EQ(provider->callsFor(QStringLiteral("Template 5")), 0);
    EXPECT_FALSE(savedRow(templates[5]));
    EXPECT_EQ(savedVectors(), 5);
    indexer.stop();
}

TEST_F(TemplateIndexerTest, StopEndsThePauseAtOnceAndStartSweepsAtOnce) {
    start();
    ASSERT_TRUE(indexer.isSleeping());
    indexer.stop();
    m_clock.runPending();
    EXPECT_FALSE(indexer.isSleeping());
    EXPECT_FALSE(indexer.isRunning());
    EXPECT_EQ(m_clock.pendingCount(), 0u);

    auto t = addTemplate(QStringLiteral("Welcome"), QStringLiteral("Glad to have you."));
    m_clock.advance(120s);
    EXPECT_FALSE(savedRow(t));
    start();
    EXPECT_TRUE(savedRow(t));
    indexer.stop();
}

TEST_F(TemplateIndexerTest, StopDuringABatchLetsTheBatchFinishAndSave) {
    provider->latency = 1s;
    for (int i = 0; i < 10; ++i) {
        addTemplate(QStringLiteral("Template %1").arg(i), QStringLiteral("Body"));
    }
    start();
    indexer.stop();
    // A start at once begins a loop of its own, which the ending loop leaves alone.
    indexer.start();
    m_clock.advance(1s);
    EXPECT_GE(savedVectors(), 4);
    EXPECT_TRUE(indexer.isRunning());
    indexer.stop();
    m_clock.advance(10s);
    EXPECT_LT(savedVectors(), 10);
    EXPECT_FALSE(indexer.isRunning());
    EXPECT_FALSE(indexer.hasSweepTask());
}

TEST_F(TemplateIndexerTest, AnEditMadeWhileTheVectorIsComputedIsEmbeddedAgain) {
    provider->latency = 1s;
    auto t = addTemplate(QStringLiteral("Hours"), QStringLiteral("We open at nine."));
    start();
    m_clock.advance(500ms);
    editTemplate(t, QStringLiteral("We open at ten."));
    m_clock.advance(500ms); // the first vector arrives; the next sweep sees the edit
    m_clock.advance(1s);
    EXPECT_EQ(provider->embedded, (QStringList{QStringLiteral("Hours\nWe open at nine."),
                                               QStringLiteral("Hours\nWe open at ten.")}));
    EXPECT_EQ(decodeFloatVector(savedRow(t)->vectorNative()),
              HashedNgramEmbedder::embed(QStringLiteral("Hours\nWe open at ten."), S::latin));
    m_clock.advance(60s);
    EXPECT_EQ(provider->embedded.size(), 2);
    indexer.stop();
}

// A restart: a new context over the same store and a new indexer, as the shell makes them.
TEST_F(TemplateIndexerTest, ANextStartEmbedsOnlyTheTemplatesAddedOrEditedSince) {
    std::vector<std::shared_ptr<Template>> kept;
    for (int i = 0; i < 6; ++i) {
        kept.push_back(
            addTemplate(QStringLiteral("Order %1").arg(i), QStringLiteral("On its way.")));
    }
    addTemplate(QStringLiteral("Доставка"), QStringLiteral("В пути."), std::nullopt,
                QStringLiteral("ru"));
    start();
    ASSERT_EQ(provider->embedded.size(), 7);
    indexer.stop();
    m_clock.advance(5s);
    editTemplate(kept[2], QStringLiteral("Delayed."));
    auto added = addTemplate(QStringLiteral("New"), QStringLiteral("Since the last start."));

    ModelContext restarted(*m_container);
    auto nextProvider = std::make_shared<test::FakeEmbeddingProvider>(m_clock);
    TemplateEmbeddingIndexer next(m_clock, m_clock);
    next.setModelContext(&restarted);
    next.setEmbeddingService(std::make_shared<TemplateEmbeddingService>(nextProvider, m_clock));
    next.start();
    m_clock.runPending();
    EXPECT_TRUE(next.isSleeping());
    EXPECT_EQ(nextProvider->embedded, (QStringList{QStringLiteral("Order 2\nDelayed."),
                                                   QStringLiteral("New\nSince the last start.")}));
    m_clock.advance(90s);
    EXPECT_EQ(nextProvider->embedded.size(), 2);
    next.stop();
    m_clock.runUntilIdle();
}

// Runs one posted callback at a time, so a test sees what a single turn of the event loop did.
// Timers with a delay are kept and never run.
class OneTurnScheduler final : public Scheduler {
public:
    MonoTime now() const override { return MonoTime(); }
    TimerId post(std::function<void()> callback) override {
        m_due.emplace_back(++m_next, std::move(callback));
        return m_next;
    }
    TimerId postAfter(Duration delay, std::function<void()> callback) override {
        return delay > Duration::zero() ? ++m_next : post(std::move(callback));
    }
    void cancel(TimerId id) override {
        std::erase_if(m_due, [id](const auto& entry) { return entry.first == id; });
    }
    bool runsWorkersInline() const override { return true; }
    bool runOneTurn() {
        if (m_due.empty()) {
            return false;
        }
        auto callback = std::move(m_due.front().second);
        m_due.pop_front();
        callback();
        return true;
    }

private:
    std::deque<std::pair<TimerId, std::function<void()>>> m_due;
    TimerId m_next = 0;
};

TEST_F(TemplateIndexerTest, TheSweepReadsTheLibraryOneStepATurnOfTheEventLoop) {
    auto gone = addTemplate(QStringLiteral("Gone"), QStringLiteral("x"));
    start();
    indexer.stop();
    m_clock.runUntilIdle();
    context().remove(gone);
    context().save();
    auto added = addTemplate(QStringLiteral("Added"), QStringLiteral("y"));

    OneTurnScheduler turns;
    TemplateEmbeddingIndexer stepped(turns, m_clock);
    stepped.setModelContext(&context());
    stepped.setEmbeddingService(std::make_shared<TemplateEmbeddingService>(provider, turns));
    stepped.start();
    // The turn that gives the new template its row leaves the orphan row for a later one.
    int turnsRun = 0;
    while (saved<TemplateEmbedding>().size() == 1u && turns.runOneTurn()) {
        ++turnsRun;
    }
    EXPECT_EQ(saved<TemplateEmbedding>().size(), 2u) << "turns run: " << turnsRun;
    ASSERT_TRUE(savedRow(added));
    EXPECT_TRUE(savedRow(added)->vectorNative().isEmpty());
    while (saved<TemplateEmbedding>().size() == 2u && turns.runOneTurn()) {
    }
    EXPECT_EQ(saved<TemplateEmbedding>().size(), 1u);
    while (turns.runOneTurn()) {
    }
    ASSERT_TRUE(savedRow(added));
    EXPECT_FALSE(savedRow(added)->vectorNative().isEmpty());
    stepped.stop();
    while (turns.runOneTurn()) {
    }
}

// A library with every kind of row a sweep meets: new, edited, blank and other-workspace
// templates, rows of another model or an older version, an orphan and a template with two rows.
// Its embedding rows described by template title, their stamps as seconds since the library was
// made, so libraries made apart compare.
class PagedSweepTest : public TemplateIndexerTest {
public:
    void makeLibrary() {
        m_views.clear();
        m_container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory());
        m_made = m_clock.currentDateTime();
        for (int i = 0; i < 9; ++i) {
            templates.push_back(
                addTemplate(QStringLiteral("Kept %1").arg(i), QStringLiteral("Body %1").arg(i)));
        }
        addTemplate(QStringLiteral("Team"), QStringLiteral("x"), QStringLiteral("org-1"));
        runSweep(1000);
        m_clock.advanceSeconds(10);
        auto rows = context().fetch<TemplateEmbedding>();
        rows[1]->setModelIdentifier(QStringLiteral("Fake.latin.v0"));
        rows[2]->setModelVersion(0);
        auto twin = std::make_shared<TemplateEmbedding>();
        twin->setTemplateId(rows[3]->templateId());
        twin->setVectorNative(rows[3]->vectorNative());
        twin->setModelIdentifier(rows[3]->modelIdentifier());
        twin->setModelVersion(1);
        twin->setUpdatedAt(m_clock.currentDateTime());
        context().insert(twin);
        context().remove(templates[4]);
        context().save();
        editTemplate(templates[5], QStringLiteral("Edited"));
        for (int i = 0; i < 4; ++i) {
            addTemplate(QStringLiteral("New %1").arg(i), QStringLiteral("Fresh %1").arg(i));
        }
        addTemplate(QStringLiteral(" "), QStringLiteral("\n"));
        m_clock.advanceSeconds(10);
    }

    // One sweep to its pause in `pageSize` pages, by an indexer of its own as after a start.
    void runSweep(int pageSize) {
        TemplateEmbeddingIndexer swept(m_clock, m_clock);
        swept.setModelContext(&context());
        swept.setEmbeddingService(service);
        swept.setPageSize(pageSize);
        swept.start();
        m_clock.runPending();
        EXPECT_TRUE(swept.isSleeping());
        swept.stop();
        m_clock.runUntilIdle();
    }

    // An indexer started on `turns` in pages of two, so a test sees what each turn did.
    std::unique_ptr<TemplateEmbeddingIndexer> steppedIndexer(OneTurnScheduler& turns) {
        auto stepped = std::make_unique<TemplateEmbeddingIndexer>(turns, m_clock);
        stepped->setModelContext(&context());
        stepped->setEmbeddingService(std::make_shared<TemplateEmbeddingService>(provider, turns));
        stepped->setPageSize(2);
        stepped->start();
        return stepped;
    }

    QStringList describeRows() {
        QHash<QUuid, QString> titles;
        for (const auto& t : saved<Template>()) {
            titles.insert(t->stableId(), t->title());
        }
        QStringList out;
        for (const auto& row : saved<TemplateEmbedding>()) {
            out << QStringLiteral("%1 %2 %3 v%4 %5 reindex=%6 at %7s")
                       .arg(titles.value(row->templateId(), QStringLiteral("(orphan)")),
                            QString::fromLatin1(QCryptographicHash::hash(row->vectorNative(),
                                                                         QCryptographicHash::Md5)
                                                    .toHex()
                                                    .left(12)),
                            row->modelIdentifier())
                       .arg(row->modelVersion())
                       .arg(row->nativeScriptCode())
                       .arg(row->needsReindex())
                       .arg(m_made.secsTo(row->updatedAt()));
        }
        out.sort();
        return out;
    }

    std::vector<std::shared_ptr<Template>> templates;
    QDateTime m_made;
};

TEST_F(PagedSweepTest, APagedSweepLeavesTheRowsOfASweepInOneRead) {
    makeLibrary();
    runSweep(1000);
    const QStringList oneRead = describeRows();
    ASSERT_EQ(oneRead.size(), 13) << oneRead.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(oneRead.join(QLatin1Char('\n')).contains(QStringLiteral("orphan")));
    for (const int pageSize : {1, 2, 3, 7}) {
        templates.clear();
        makeLibrary();
        runSweep(pageSize);
        EXPECT_EQ(describeRows(), oneRead) << "pages of " << pageSize;
    }
}

// Stopped after any turn, the sweep leaves every row it saved whole (a live template never loses
// its row, none gains a second), and the next start ends where an uninterrupted sweep does.
TEST_F(PagedSweepTest, ASweepStoppedAtAnyTurnLeavesAConsistentStoreThatTheNextStartCompletes) {
    makeLibrary();
    runSweep(1000);
    const QStringList reference = describeRows();
    for (int stopAfter = 0;; ++stopAfter) {
        templates.clear();
        makeLibrary();
        const auto rowsOf = [&](const QUuid& id) {
            int count = 0;
            for (const auto& row : saved<TemplateEmbedding>()) {
                count += row->templateId() == id ? 1 : 0;
            }
            return count;
        };
        QHash<QUuid, int> before;
        for (const auto& t : saved<Template>()) {
            before.insert(t->stableId(), rowsOf(t->stableId()));
        }
        OneTurnScheduler turns;
        const auto stepped = steppedIndexer(turns);
        bool finished = false;
        for (int turn = 0; turn <= stopAfter; ++turn) {
            if (!turns.runOneTurn()) {
                finished = true;
                break;
            }
        }
        stepped->stop();
        while (turns.runOneTurn()) {
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const int now = rowsOf(it.key());
            EXPECT_TRUE(now == it.value() || (it.value() == 0 && now == 1))
                << "after " << stopAfter << " turns: " << it.value() << " rows, now " << now;
        }
        runSweep(2);
        ASSERT_EQ(describeRows(), reference) << "stopped after " << stopAfter << " turns";
        if (finished) {
            break;
        }
        ASSERT_LT(stopAfter, 500);
    }
}

// Edits and deletions made between two pages of a sweep: the pages after a deletion miss no
// template (whose row would go as an orphan and be made again), the row of a template deleted
// before its page goes, and an edit made after its template's page is embedded by the next sweep,
// which follows at once.
TEST_F(PagedSweepTest, ChangesMadeBetweenPagesAreSeenAndNoRowIsLost) {
    for (int i = 0; i < 6; ++i) {
        templates.push_back(
            addTemplate(QStringLiteral("T%1").arg(i), QStringLiteral("Body %1").arg(i)));
    }
    start();
    indexer.stop();
    m_clock.runUntilIdle();
    m_clock.advanceSeconds(5);
    const QUuid rowOfT2 = savedRow(templates[2])->id();

    OneTurnScheduler turns;
    const auto stepped = steppedIndexer(turns);
    // The loop begins, the rows are read (three pages and the end), then the first page of
    // templates, T0 and T1.
    for (int turn = 0; turn < 6; ++turn) {
        ASSERT_TRUE(turns.runOneTurn());
    }
    editTemplate(templates[0], QStringLiteral("Edited after its page"));
    editTemplate(templates[5], QStringLiteral("Edited before its page"));
    context().remove(templates[1]);
    context().remove(templates[3]);
    context().save();
    provider->embedded.clear();
    while (turns.runOneTurn()) {
    }
    EXPECT_EQ(provider->embedded, (QStringList{QStringLiteral("T5\nEdited before its page"),
                                               QStringLiteral("T0\nEdited after its page")}));
    EXPECT_EQ(saved<TemplateEmbedding>().size(), 4u);
    EXPECT_FALSE(savedRow(templates[1]));
    EXPECT_FALSE(savedRow(templates[3]));
    EXPECT_EQ(savedRow(templates[2])->id(), rowOfT2);
    for (int i : {0, 5}) {
        EXPECT_EQ(decodeFloatVector(savedRow(templates[std::size_t(i)])->vectorNative()),
                  HashedNgramEmbedder::embed(textOf(templates[std::size_t(i)]), S::latin));
    }
    stepped->stop();
    while (turns.runOneTurn()) {
    }
}

// Wired as the app wires it (the retrieval assembly over the program's recogniser, restarted at
// sign-in), the language check and the vector of each template are made off the main thread.
TEST_F(TemplateIndexerTest, TheLanguageCheckAndTheVectorAreMadeOffTheMainThread) {
    m_clock.setRunsWorkersInline(false);
    class ThreadRecordingRecognizer final : public LanguageRecognizer {
    public:
        std::optional<QString> dominantLanguage(const QString&) const override {
            std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
            return QStringLiteral("en");
        }
        mutable std::mutex mutex;
        mutable std::vector<std::thread::id> threads;
    };
    auto recognizer = std::make_shared<ThreadRecordingRecognizer>();
    UserDefaults defaults;
    RetrievalAssembly retrieval(
        RetrievalAssembly::Collaborators{m_clock, m_clock, defaults, recognizer, &translator});
    for (int i = 0; i < 5; ++i) {
        addTemplate(QStringLiteral("T%1").arg(i), QStringLiteral("Body %1").arg(i));
    }
    retrieval.configureEmbeddingIndexers(context(), std::nullopt);
    ASSERT_TRUE(m_clock.runPendingUntil([&] { return retrieval.templateIndexer->isSleeping(); }));
    EXPECT_EQ(savedVectors(), 5);
    {
        std::lock_guard lock(recognizer->mutex);
        ASSERT_EQ(recognizer->threads.size(), 5u);
        for (const auto& thread : recognizer->threads) {
            EXPECT_NE(thread, std::this_thread::get_id());
        }
    }
    retrieval.stopEmbeddingIndexers();
    m_clock.runPending();
}

// The indexer writes rows outside the library's context: a look-up through that context must
// still see what it wrote after an earlier look-up read the rows.
TEST_F(TemplateIndexerTest, ReplyCandidatesFollowVectorsTheIndexerWroteSinceTheLastLookUp) {
    provider->vectors[QStringLiteral("query")] = {1, 0};
    provider->vectors[QStringLiteral("A\nfirst")] = {1, 0};
    provider->vectors[QStringLiteral("B\nsecond")] = {0, 1};
    provider->vectors[QStringLiteral("A\nmoved")] = {0, 1};
    provider->vectors[QStringLiteral("B\nnow close")] = {1, 0};
    auto a = addTemplate(QStringLiteral("A"), QStringLiteral("first"));
    auto b = addTemplate(QStringLiteral("B"), QStringLiteral("second"));
    start();
    const auto bestTitle = [&] {
        auto found = test::start(
            service->replyCandidates(QStringLiteral("query"), context(), std::nullopt, 5, 0.55));
        m_clock.runPending();
        EXPECT_TRUE(found->finished);
        const auto& candidates = found->value.value_or(ReplyCandidates::empty()).candidates;
        return candidates.isEmpty() ? QString() : candidates.first().title;
    };
    EXPECT_EQ(bestTitle(), QStringLiteral("A"));
    m_clock.advance(1s);
    editTemplate(a, QStringLiteral("moved"));
    editTemplate(b, QStringLiteral("now close"));
    m_clock.advance(29s);
    ASSERT_EQ(provider->embedded.size(), 5);
    EXPECT_EQ(bestTitle(), QStringLiteral("B"));
    indexer.stop();
}

TEST_F(TemplateIndexerTest, ATemplateStampedInTheFutureIsNotEmbeddedOverAndOver) {
    provider->latency = 1ms;
    auto t = addTemplate(QStringLiteral("Synced"),
                         QStringLiteral("From a device whose clock runs ahead."));
    t->setUpdatedAt(m_clock.currentDateTime().addDays(1));
    context().save();
    start();
    m_clock.advance(120s);
    EXPECT_EQ(provider->embedded.size(), 1);
    indexer.stop();
}

TEST_F(TemplateIndexerTest, ATemplateWhoseEmbeddingAlwaysFailsIsHeldBackNotRetriedInALoop) {
    provider->latency = 10ms;
    provider->failingWords << QStringLiteral("poison");
    auto bad = addTemplate(QStringLiteral("Broken"), QStringLiteral("poison"));
    start();
    m_clock.advance(100s);
    auto good = addTemplate(QStringLiteral("Fine"), QStringLiteral("Embeds well."));
    m_clock.advance(500s);

    // Tried at 0 s, then after 30, 60, 120 and 240 s of waiting.
    const int attempts = provider->callsFor(QStringLiteral("poison"));
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 6);
    EXPECT_EQ(
        m_log.count(QStringLiteral("embed failed — clearing needsReindex to break retry loop")),
        attempts);
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("{error=embeddingFailed(scriptCode: latin), templateId=") +
                       bad->stableId().toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_FALSE(savedRow(good)->vectorNative().isEmpty());
    const auto failed = savedRow(bad);
    EXPECT_TRUE(failed->vectorNative().isEmpty());
    EXPECT_EQ(failed->modelVersion(), 0);

    // An edit earns a new try at the next sweep.
    provider->failingWords.clear();
    editTemplate(bad, QStringLiteral("mended"));
    m_clock.advance(30s);
    EXPECT_FALSE(savedRow(bad)->vectorNative().isEmpty());
    EXPECT_EQ(indexer.retryBackoff().failures(bad->stableId()), 0);
    indexer.stop();
}

TEST_F(TemplateIndexerTest, AModelChangeFlagsEveryRowAgainEvenWithTheSameLength) {
    auto a = addTemplate(QStringLiteral("A"), QStringLiteral("first"));
    auto b = addTemplate(QStringLiteral("B"), QStringLiteral("second"));
    start();
    ASSERT_EQ(provider->embedded.size(), 2);
    provider->revision = 2;
    m_clock.advance(30s);
    EXPECT_EQ(provider->embedded.size(), 4);
    EXPECT_EQ(savedRow(a)->modelIdentifier(), QStringLiteral("Fake.latin.v2"));
    EXPECT_EQ(savedRow(b)->modelIdentifier(), QStringLiteral("Fake.latin.v2"));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Flagged embeddings for model change {count=2}")));

    // A row of an older model version is flagged by the version backfill.
    auto row = context().fetch<TemplateEmbedding>().front();
    row->setModelVersion(0);
    context().save();
    m_clock.advance(30s);
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("Flagged embeddings for model-version backfill {count=1}")));
    EXPECT_EQ(provider->embedded.size(), 5);
    indexer.stop();
}

TEST_F(TemplateIndexerTest, RowsOfDeletedTemplatesAreDeleted) {
    auto kept = addTemplate(QStringLiteral("Kept"), QStringLiteral("x"));
    auto gone = addTemplate(QStringLiteral("Gone"), QStringLiteral("y"));
    start();
    context().remove(gone);
    context().save();
    m_clock.advance(30s);
    EXPECT_TRUE(savedRow(kept));
    EXPECT_EQ(saved<TemplateEmbedding>().size(), 1u);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Deleted orphan embeddings {count=1}")));
    indexer.stop();
}

class EnglishBridgeTest : public TemplateIndexerTest {
public:
    EnglishBridgeTest() {
        provider->recognizer.addRule(QStringLiteral("Привет"), QStringLiteral("ru"));
        translator.translations[QStringLiteral("Привет")] = QStringLiteral("Hello, dear customer");
    }
};

TEST_F(EnglishBridgeTest, ATemplateInAnotherScriptGetsAnEnglishVector) {
    auto russian = addTemplate(QStringLiteral("Привет"), QStringLiteral("Спасибо за заказ"));
    auto english = addTemplate(QStringLiteral("Hello"), QStringLiteral("Thanks for the order"));
    start();
    const auto row = savedRow(russian);
    EXPECT_EQ(row->nativeScriptCode(), QStringLiteral("cyrillic"));
    EXPECT_EQ(row->modelIdentifier(), QStringLiteral("Fake.cyrillic.v1"));
    EXPECT_EQ(decodeFloatVector(row->vectorEnglish()),
              HashedNgramEmbedder::embed(QStringLiteral("Hello, dear customer"), S::latin));
    EXPECT_EQ(row->englishModelIdentifier(), QStringLiteral("Fake.latin.v1"));
    EXPECT_TRUE(savedRow(english)->vectorEnglish().isEmpty());
    EXPECT_EQ(translator.calls, 1);
    EXPECT_EQ(indexer.activeBridgeCount(), 0);
    EXPECT_TRUE(m_log.contains(QStringLiteral("english bridge populated {sourceLanguage=ru}")));
    indexer.stop();
}

TEST_F(EnglishBridgeTest, ABridgeOutlivedByItsWorkspaceOrStoppedWritesNothing) {
    translator.latency = 1s;
    auto russian = addTemplate(QStringLiteral("Привет"), QStringLiteral("Спасибо"));
    start();
    EXPECT_EQ(indexer.activeBridgeCount(), 1);
    indexer.setOrgId(QStringLiteral("org-2"));
    m_clock.advance(1s);
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("english bridge skipped — workspace switched {sourceLanguage=ru}")));
    EXPECT_TRUE(savedRow(russian)->vectorEnglish().isEmpty());

    indexer.stop();
    indexer.setOrgId(std::nullopt);
    context().fetch<TemplateEmbedding>().front()->setNeedsReindex(true);
    context().save();
    start();
    EXPECT_EQ(indexer.activeBridgeCount(), 1);
    indexer.stop();
    m_log.clear();
    m_clock.advance(1s);
    EXPECT_TRUE(m_log.lines(QStringLiteral("ai")).isEmpty());
    EXPECT_TRUE(savedRow(russian)->vectorEnglish().isEmpty());
    EXPECT_EQ(indexer.activeBridgeCount(), 0);
}

TEST_F(EnglishBridgeTest, AnEditMadeWhileTheBridgeTranslatesIsStillEmbeddedAgain) {
    translator.latency = 5s;
    auto russian = addTemplate(QStringLiteral("Привет"), QStringLiteral("Спасибо"));
    start();
    m_clock.advance(2s);
    editTemplate(russian, QStringLiteral("Спасибо большое"));
    m_clock.advance(3s); // the bridge writes its vector
    EXPECT_FALSE(savedRow(russian)->vectorEnglish().isEmpty());
    m_clock.advance(25s); // the next sweep
    EXPECT_EQ(provider->embedded.last(), QStringLiteral("Привет\nСпасибо большое"));
    indexer.stop();
}

} // namespace
} // namespace penwick
