// The library store's main costs on a file store: a large import, the fetch behind a workspace's
// list, and the save after one edit. Each is also run as a plain C program on SQLite would do it
// (same file layout and indices, same rows, prepared statements, one transaction), and the store's
// cost is printed as a multiple of that: first with the connection set up as the store sets up
// its own (the same pragmas and file system layer), then with SQLite's defaults, whose 2 MB page
// cache the store gives up for its memory goal.

#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/store/SqliteDatabase.h"

#include "FloorReport.h"
#include "PendingBench.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace penwick;

namespace {

constexpr int kTemplates = 10000;
constexpr int kOrganizations = 5;
// The compared runs are repeated and their medians compared, so one run disturbed by the rest of
// the machine does not decide the ratio.
constexpr int kRepetitions = 9;

std::unique_ptr<ModelContainer> openStore(const QString& path) {
    return std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                            ModelConfiguration::file(path));
}

void insertTemplates(ModelContext& context, int count) {
    for (int i = 0; i < count; ++i) {
        TemplateContent content;
        content.body = QStringLiteral("Thanks for reaching out! Template body number %1.").arg(i);
        context.insert(Template::create(QStringLiteral("Template %1").arg(i), content, 7, 48,
                                        (i * 7919) % count, nullptr,
                                        QStringLiteral("org-%1").arg(i % kOrganizations)));
    }
}

// Not inlined, so a profiler can count it alone.
[[gnu::noinline]] void insertAndSave(ModelContext& context, int count) {
    insertTemplates(context, count);
    context.save();
}

// 10,000 new templates inserted and written in one save.
void BM_InsertTenThousandTemplates(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto container = openStore(dir.filePath(QStringLiteral("penwick.store")));
        state.ResumeTiming();
        insertAndSave(container->mainContext(), kTemplates);
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTemplates);
}
BENCHMARK(BM_InsertTenThousandTemplates)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

// Not inlined, so a profiler can count it alone.
[[gnu::noinline]] std::size_t fetchWithNewContext(ModelContainer& container,
                                                  const FetchDescriptor& descriptor) {
    ModelContext context(container);
    return context.fetch<Template>(descriptor).size();
}

// All templates of one organization (2,000 of 10,000), sorted by sortOrder, read by a context
// that has none of them in memory yet.
void BM_FetchOneOrganizationSorted(benchmark::State& state) {
    QTemporaryDir dir;
    auto container = openStore(dir.filePath(QStringLiteral("penwick.store")));
    insertTemplates(container->mainContext(), kTemplates);
    container->mainContext().save();
    const auto descriptor =
        FetchDescriptor()
            .where(Predicate::equal(QStringLiteral("orgId"), QStringLiteral("org-3")))
            .sortedBy(QStringLiteral("sortOrder"));
    std::size_t fetched = 0;
    for (auto _ : state) {
        fetched = fetchWithNewContext(*container, descriptor);
        benchmark::DoNotOptimize(fetched);
    }
    state.counters["records"] = double(fetched);
}
BENCHMARK(BM_FetchOneOrganizationSorted)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

// Not inlined, so a profiler can count it alone.
[[gnu::noinline]] void changeAndSave(ModelContext& context, Template& target, qint64 uses) {
    target.setUsageCount(uses);
    context.save();
}

// One changed record saved into a store of 10,000 templates.
void BM_SaveOneChangedRecord(benchmark::State& state) {
    QTemporaryDir dir;
    auto container = openStore(dir.filePath(QStringLiteral("penwick.store")));
    ModelContext& context = container->mainContext();
    insertTemplates(context, kTemplates);
    context.save();
    auto target = context.fetch<Template>().at(kTemplates / 2);
    qint64 round = 0;
    for (auto _ : state) {
        changeAndSave(context, *target, ++round);
    }
}
BENCHMARK(BM_SaveOneChangedRecord)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

// ---- One large collection built in memory ----------------------------------------------------

// The sizes the building of one collection is timed at: each template must cost the same at any.
constexpr int kCollectionSizes[] = {1000, 10000, 100000};

// `count` new templates made in one context, each joining `collection` (or none, for the floor):
// a large import before its save. Not inlined, so a profiler can count it alone.
[[gnu::noinline]] void buildTemplates(ModelContext& context, int count,
                                      const std::shared_ptr<TemplateCategory>& collection) {
    TemplateContent content;
    content.body = QStringLiteral("Thanks for reaching out!");
    for (int i = 0; i < count; ++i) {
        context.insert(Template::create(QStringLiteral("Template"), content, 3, 24, i, collection,
                                        std::nullopt));
    }
}

void buildCollection(benchmark::State& state, bool intoCollection) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                          ModelConfiguration::inMemory());
        ModelContext& context = container->mainContext();
        std::shared_ptr<TemplateCategory> collection;
        if (intoCollection) {
            collection = context.insert(
                TemplateCategory::create(QStringLiteral("Imported"), QStringLiteral("34C759"),
                                         QStringLiteral("2EAD4F"), false, 0, std::nullopt));
        }
        state.ResumeTiming();
        buildTemplates(context, count, collection);
        state.PauseTiming();
        collection.reset();
        container.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Every new template joins the one collection, as an import into a new collection makes them.
void BM_BuildOneCollection(benchmark::State& state) {
    buildCollection(state, true);
}
// The floor: the same templates in no collection.
void BM_BuildWithoutCollection(benchmark::State& state) {
    buildCollection(state, false);
}
// Each size, five runs of each, taking turns with the floor's.
void atCollectionSizes(benchmark::internal::Benchmark* bench) {
    for (int size : kCollectionSizes) {
        bench->Arg(size);
    }
    bench->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
}
BENCHMARK(BM_BuildOneCollection)->Apply(atCollectionSizes);
BENCHMARK(BM_BuildWithoutCollection)->Apply(atCollectionSizes);

// ---- The same work in plain C on SQLite ----------------------------------------------------

// Every column of the template table, in the order the store lays them out.
constexpr const char* kColumns =
    "\"_pk\", \"title\", \"body\", \"richBody\", \"richBodyJSON\", \"richBodyHTML\", "
    "\"richBodyOriginal\", \"annotationsData\", \"currentVersion\", \"wordCount\", \"charCount\", "
    "\"usageCount\", \"lastUsed\", \"isFavorite\", \"isPinned\", \"sortOrder\", \"category\", "
    "\"createdAt\", \"stableId\", \"snippetKeyword\", \"sourceLanguage\", \"firestoreId\", "
    "\"orgId\", \"teamId\", \"createdBy\", \"lastEditedBy\", \"updatedAt\", \"syncVersion\", "
    "\"syncState\", \"lastSyncedAt\"";
constexpr int kColumnCount = 30;

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// How the plain program sets up its connection.
enum class Setup {
    // As the store does (SqliteDatabase and ModelContainer::open): the file locked for this
    // process alone, a page cache of SqliteDatabase::kFileCacheKB, the same log and sync pragmas.
    // Only the checkpoints differ: SQLite's own, after the commit that fills the log, where the
    // store has a thread of its own take them.
    store,
    // SQLite's defaults (a page cache of 2 MB) in exclusive locking mode, which takes the file's
    // locks once as the store's file system layer does.
    sqliteDefaults,
};

// The file as the store leaves it: its tables and indices, written by the store itself, then
// opened as `setup` says.
sqlite3* openRaw(const QString& path, Setup setup) {
    openStore(path).reset();
    sqlite3* db = nullptr;
    const bool asStore = setup == Setup::store;
    check(sqlite3_open_v2(
              path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
              asStore ? SqliteDatabase::vfsFor(SqliteDatabase::Sharing::ThisProcess) : nullptr),
          db);
    const std::string pragmas =
        asStore ? "PRAGMA cache_size=-" + std::to_string(SqliteDatabase::kFileCacheKB) +
                      "; PRAGMA busy_timeout=500; PRAGMA journal_size_limit=16777216; "
                      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                      "PRAGMA foreign_keys=OFF"
                : "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; "
                  "PRAGMA synchronous=NORMAL";
    check(sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr), db);
    return db;
}

// Each plain program once as the store sets up its connection and once with SQLite's defaults.
#define RAW_SQLITE_BENCHMARK(function, unit)                                                       \
    BENCHMARK_CAPTURE(function, store_setup, Setup::store)                                         \
        ->Unit(unit)                                                                               \
        ->Repetitions(kRepetitions)                                                                \
        ->DisplayAggregatesOnly(true);                                                             \
    BENCHMARK_CAPTURE(function, sqlite_defaults, Setup::sqliteDefaults)                            \
        ->Unit(unit)                                                                               \
        ->Repetitions(kRepetitions)                                                                \
        ->DisplayAggregatesOnly(true)

// Version 4 UUIDs as lower-case text, from the system's random source read in batches.
struct UuidSource {
    unsigned char bytes[16 * 256];
    int used = 256;

    void next(char out[37]) {
        if (used == 256) {
            if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
                std::abort();
            }
            used = 0;
        }
        unsigned char* b = bytes + 16 * used++;
        b[6] = (b[6] & 0x0f) | 0x40;
        b[8] = (b[8] & 0x3f) | 0x80;
        std::snprintf(out, 37,
                      "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                      b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                      b[13], b[14], b[15]);
    }
};

long long nowMsecs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

[[gnu::noinline]] void rawInsert(sqlite3* db, int count) {
    std::string sql = std::string("INSERT INTO \"Template\" (") + kColumns + ") VALUES (?";
    for (int i = 1; i < kColumnCount; ++i) {
        sql += ", ?";
    }
    sql += ")";
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db);
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    UuidSource uuids;
    char title[64];
    char body[128];
    char org[16];
    char uuid[37];
    for (int i = 0; i < count; ++i) {
        std::snprintf(title, sizeof title, "Template %d", i);
        std::snprintf(body, sizeof body, "Thanks for reaching out! Template body number %d.", i);
        std::snprintf(org, sizeof org, "org-%d", i % kOrganizations);
        uuids.next(uuid);
        int p = 1;
        sqlite3_bind_int64(stmt, p++, i + 1);
        sqlite3_bind_text(stmt, p++, title, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, p++, body, -1, SQLITE_STATIC);
        for (int k = 0; k < 5; ++k) { // the rich forms and annotations
            sqlite3_bind_null(stmt, p++);
        }
        sqlite3_bind_int64(stmt, p++, 0);  // currentVersion
        sqlite3_bind_int64(stmt, p++, 7);  // wordCount
        sqlite3_bind_int64(stmt, p++, 48); // charCount
        sqlite3_bind_int64(stmt, p++, 0);  // usageCount
        sqlite3_bind_null(stmt, p++);      // lastUsed
        sqlite3_bind_int64(stmt, p++, 0);  // isFavorite
        sqlite3_bind_int64(stmt, p++, 0);  // isPinned
        sqlite3_bind_int64(stmt, p++, (i * 7919) % count);
        sqlite3_bind_null(stmt, p++); // category
        sqlite3_bind_int64(stmt, p++, nowMsecs());
        sqlite3_bind_text(stmt, p++, uuid, 36, SQLITE_STATIC);
        for (int k = 0; k < 3; ++k) { // snippetKeyword, sourceLanguage, firestoreId
            sqlite3_bind_null(stmt, p++);
        }
        sqlite3_bind_text(stmt, p++, org, -1, SQLITE_STATIC);
        for (int k = 0; k < 4; ++k) { // teamId, createdBy, lastEditedBy, updatedAt
            sqlite3_bind_null(stmt, p++);
        }
        sqlite3_bind_int64(stmt, p++, 0); // syncVersion
        sqlite3_bind_text(stmt, p++, "local", 5, SQLITE_STATIC);
        sqlite3_bind_null(stmt, p++); // lastSyncedAt
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(stmt);
}

void BM_RawSqliteInsertTenThousandTemplates(benchmark::State& state, Setup setup) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* db = openRaw(dir.filePath(QStringLiteral("raw.store")), setup);
        state.ResumeTiming();
        rawInsert(db, kTemplates);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTemplates);
}
RAW_SQLITE_BENCHMARK(BM_RawSqliteInsertTenThousandTemplates, benchmark::kMillisecond);

// A fetched row as a plain C program keeps it: numbers by value, text and data copied.
struct RawRecord {
    long long values[kColumnCount];
    char* texts[kColumnCount];
};

char* copyColumn(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
        return nullptr;
    }
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    char* copy = static_cast<char*>(std::malloc(size_t(size) + 1));
    if (size > 0) {
        std::memcpy(copy, data, size_t(size));
    }
    copy[size] = 0;
    return copy;
}

[[gnu::noinline]] std::size_t rawFetch(sqlite3* db, const std::string& sql) {
    // Which columns hold text or data; the others are numbers or relations.
    static const bool isText[kColumnCount] = {
        false, true,  true,  true,  true,  true,  true,  true,  false, false,
        false, false, false, false, false, false, false, false, true,  true,
        true,  true,  true,  true,  true,  true,  false, false, true,  false};
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db);
    sqlite3_bind_text(stmt, 1, "org-3", 5, SQLITE_STATIC);
    std::vector<RawRecord*> records;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto* record = static_cast<RawRecord*>(std::calloc(1, sizeof(RawRecord)));
        for (int c = 0; c < kColumnCount; ++c) {
            if (isText[c]) {
                record->texts[c] = copyColumn(stmt, c);
            } else {
                record->values[c] = sqlite3_column_int64(stmt, c);
            }
        }
        records.push_back(record);
    }
    sqlite3_finalize(stmt);
    const std::size_t fetched = records.size();
    for (RawRecord* record : records) {
        for (char* text : record->texts) {
            std::free(text);
        }
        std::free(record);
    }
    return fetched;
}

void BM_RawSqliteFetchOneOrganizationSorted(benchmark::State& state, Setup setup) {
    QTemporaryDir dir;
    sqlite3* db = openRaw(dir.filePath(QStringLiteral("raw.store")), setup);
    rawInsert(db, kTemplates);
    const std::string sql = std::string("SELECT ") + kColumns +
                            " FROM \"Template\" WHERE \"orgId\" IS ? ORDER BY \"sortOrder\" ASC, "
                            "\"_pk\"";
    std::size_t fetched = 0;
    for (auto _ : state) {
        fetched = rawFetch(db, sql);
        benchmark::DoNotOptimize(fetched);
    }
    sqlite3_close(db);
    state.counters["records"] = double(fetched);
}
RAW_SQLITE_BENCHMARK(BM_RawSqliteFetchOneOrganizationSorted, benchmark::kMillisecond);

// Not inlined, so a profiler can count it alone.
[[gnu::noinline]] void rawSaveOne(sqlite3* db, sqlite3_stmt* begin, sqlite3_stmt* update,
                                  sqlite3_stmt* commit, long long uses) {
    check(sqlite3_step(begin), db);
    sqlite3_reset(begin);
    sqlite3_bind_int64(update, 1, uses);
    sqlite3_bind_int64(update, 2, kTemplates / 2 + 1);
    check(sqlite3_step(update), db);
    sqlite3_reset(update);
    check(sqlite3_step(commit), db);
    sqlite3_reset(commit);
}

// One changed record saved into the same 10,000 rows as a plain C program saves it: the changed
// column of that row written in one transaction, each statement prepared once.
void BM_RawSqliteSaveOneChangedRecord(benchmark::State& state, Setup setup) {
    QTemporaryDir dir;
    sqlite3* db = openRaw(dir.filePath(QStringLiteral("raw.store")), setup);
    rawInsert(db, kTemplates);
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* commit = nullptr;
    check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), db);
    check(sqlite3_prepare_v2(db, "UPDATE \"Template\" SET \"usageCount\" = ? WHERE \"_pk\" = ?", -1,
                             &update, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db);
    long long round = 0;
    for (auto _ : state) {
        rawSaveOne(db, begin, update, commit, ++round);
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(update);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}
RAW_SQLITE_BENCHMARK(BM_RawSqliteSaveOneChangedRecord, benchmark::kMicrosecond);

// Each size beside its floor, then the cost of one template at each size: flat when joining a
// collection costs the same however large it is.
void printCollectionGrowth(const penwick::bench::Medians& medians, std::FILE* out) {
    std::vector<double> perTemplate;
    for (int size : kCollectionSizes) {
        const std::string arg = std::to_string(size);
        const auto built = medians.of("BM_BuildOneCollection", arg);
        const auto floor = medians.of("BM_BuildWithoutCollection", arg);
        if (!built || !floor) {
            return;
        }
        penwick::bench::printBesideFloor(
            out, ("build one collection of " + arg + " new templates").c_str(), built,
            "the same templates in no collection", floor, "ms");
        perTemplate.push_back(*built * 1000.0 / size);
    }
    std::fprintf(out,
                 "build one collection, per template at 1k / 10k / 100k: %.2f / %.2f / %.2f us "
                 "(100k over 1k %.2fx; linear growth is 1x)\n",
                 perTemplate[0], perTemplate[1], perTemplate[2], perTemplate[2] / perTemplate[0]);
}

// Each of the store's three main costs beside the plain program set up as the store is, then
// beside the one with SQLite's defaults.
void printBesideRawFloors(const penwick::bench::Medians& medians, std::FILE* out) {
    struct Row {
        const char* what;
        const char* figure;
        const char* floor;
        const char* unit;
    };
    const Row rows[] = {
        {"insert 10,000 templates and save them once", "BM_InsertTenThousandTemplates",
         "BM_RawSqliteInsertTenThousandTemplates", "ms"},
        {"fetch one organization's 2,000 templates (of 10,000), sorted",
         "BM_FetchOneOrganizationSorted", "BM_RawSqliteFetchOneOrganizationSorted", "ms"},
        {"save one changed record of 10,000", "BM_SaveOneChangedRecord",
         "BM_RawSqliteSaveOneChangedRecord", "us"},
    };
    for (const Row& row : rows) {
        const auto figure = medians.of(row.figure);
        penwick::bench::printBesideFloor(
            out, row.what, figure, "plain SQLite with the store's pragmas",
            medians.of(std::string(row.floor) + "/store_setup"), row.unit);
        penwick::bench::printBesideFloor(
            out, (std::string(row.what) + ", beside SQLite's defaults").c_str(), figure,
            "plain SQLite with its 2 MB page cache",
            medians.of(std::string(row.floor) + "/sqlite_defaults"), row.unit);
    }
}

} // namespace

int main(int argc, char** argv) {
    SystemLog::shared().setEchoEnabled(false);
    return penwick::bench::runBesideFloors(
        argc, argv, [](const penwick::bench::Medians& medians, std::FILE* out) {
            printBesideRawFloors(medians, out);
            printCollectionGrowth(medians, out);
            penwick::bench::printPendingGrowth(medians, out);
        });
}
