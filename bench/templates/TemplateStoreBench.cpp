// The template library's costs over a store file of 10,000 templates: the search "re" with the
// sort of each mode (the list a library screen reads after a keystroke), a bulk move of 1,000
// templates, and the first load of the library (also the one load that recounts every template
// after a change of the counting rule). The search and sort is also run as a plain C
// program on SQLite would run it (the same filter and order in one query over the same file,
// every matching row built) and as a plain C program holding the rows in memory would run it
// (the fairest floor); the store's time is printed beside both. The growth of the search from
// 1,000 to 100,000 templates is measured three ways: keystroke after keystroke, with the caches
// emptied before each search, and with each search made from the start rather than narrowing
// the last.

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "templates/TextExpanderImportService.h"

#include "BenchLibrary.h"
#include "FloorReport.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace penwick;
using penwick::bench::Library;
using penwick::bench::words;

namespace {

constexpr int kTemplates = 10000;
constexpr int kCollections = 20;
constexpr int kMoved = 1000;
constexpr int kRepetitions = 9;

UserDefaults& defaults() {
    static UserDefaults instance;
    return instance;
}

NotificationCenter& notifications() {
    static NotificationCenter instance;
    return instance;
}

// ---- Search and sort -------------------------------------------------------------------------

// One collection of all 10,000, the longest list a screen can show.
Library& searchLibrary() {
    static Library library(1, kTemplates);
    return library;
}

void BM_SearchAndSort(benchmark::State& state) {
    const auto mode = TemplateSortMode(state.range(0));
    ModelContainer container(WorkspaceManager::modelSchema(),
                             ModelConfiguration::file(searchLibrary().path));
    TemplateStore store(container.mainContext(), std::nullopt, defaults(), notifications());
    store.setSortMode(mode);
    const auto collection = store.categories().front();
    std::size_t shown = 0;
    bool upper = false;
    for (auto _ : state) {
        // One change of the search text, as a keystroke gives (the lists bound to it follow),
        // then the list the screen reads; the two spellings find the same templates.
        upper = !upper;
        store.setSearchText(upper ? QStringLiteral("rE") : QStringLiteral("re"));
        const TemplateList list = store.filteredTemplates(*collection);
        shown = list.size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = double(shown);
    state.SetLabel(rawValue(mode).toStdString());
}

// One collection of `count` templates, written once for every bench that reads it.
Library& sizedLibrary(int count) {
    static std::map<int, std::unique_ptr<Library>> libraries;
    auto& library = libraries[count];
    if (!library) {
        library = std::make_unique<Library>(1, count);
    }
    return *library;
}

// What a keystroke costs when the library is not in the processor's caches, as after the user
// worked elsewhere: before each search the caches are filled with other memory. The search reads
// each row once, so from 10,000 to 100,000 it should grow as the library, whatever its size beside
// the caches; keystroke after keystroke, the smaller libraries stay in the caches.
void evictCaches() {
    // Several times the last-level cache of a desktop processor, written, so that no line of
    // the library stays in any level.
    static std::vector<std::uint64_t> other(std::size_t(256) << 20 >> 3);
    static std::uint64_t round = 0;
    ++round;
    for (std::size_t i = 0; i < other.size(); i += 8) {
        other[i] = round;
    }
    benchmark::DoNotOptimize(other.data());
}

// The sort modes and three sizes of the growth benches: manual and Z–A, or every mode.
void inSizes(benchmark::internal::Benchmark* bench, const std::vector<std::int64_t>& modes) {
    bench->ArgsProduct({modes, {1000, 10000, 100000}})
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->DisplayAggregatesOnly(true);
}
void bySize(benchmark::internal::Benchmark* bench) {
    inSizes(bench, {int(TemplateSortMode::manual), int(TemplateSortMode::alphabeticalZA)});
}
void everySortBySize(benchmark::internal::Benchmark* bench) {
    std::vector<std::int64_t> modes;
    for (TemplateSortMode mode : allTemplateSortModes()) {
        modes.push_back(int(mode));
    }
    inSizes(bench, modes);
}

// How the keystrokes of a growth bench find the library: keystroke after keystroke (each
// narrowing the last, as "rE" and "re" are one search text folded), after the caches were
// emptied, or with a search of "e" between two, untimed, so that each "re" is searched from the
// start.
enum class Keystrokes { warm, cachesEmptied, searchedAfresh };

// The same keystroke on one collection of 1,000, 10,000 and 100,000 templates: the time should
// grow with the library, no faster. Only the keystroke is timed.
void searchBySize(benchmark::State& state, Keystrokes keystrokes) {
    const bool emptyCaches = keystrokes == Keystrokes::cachesEmptied;
    const bool afresh = keystrokes == Keystrokes::searchedAfresh;
    const auto mode = TemplateSortMode(state.range(0));
    const int count = int(state.range(1));
    ModelContainer container(WorkspaceManager::modelSchema(),
                             ModelConfiguration::file(sizedLibrary(count).path));
    TemplateStore store(container.mainContext(), std::nullopt, defaults(), notifications());
    store.setSortMode(mode);
    const auto collection = store.categories().front();
    // The first read after a change of the library orders it once; BM_FirstAlphabeticalSort
    // times that one. Here: every keystroke after it.
    store.setSearchText(QStringLiteral("r"));
    benchmark::DoNotOptimize(store.filteredTemplates(*collection).size());
    bool upper = false;
    for (auto _ : state) {
        if (emptyCaches || afresh) {
            state.PauseTiming();
        }
        if (afresh) {
            // "re" does not extend "e": the next search reads every template.
            store.setSearchText(QStringLiteral("e"));
            benchmark::DoNotOptimize(store.filteredTemplates(*collection).size());
        }
        upper = !upper;
        store.setSearchText(upper ? QStringLiteral("rE") : QStringLiteral("re"));
        if (emptyCaches) {
            evictCaches();
        }
        if (emptyCaches || afresh) {
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(store.filteredTemplates(*collection).size());
    }
    state.counters["templates"] = double(count);
    state.SetLabel(rawValue(mode).toStdString());
}
void BM_SearchAndSortBySize(benchmark::State& state) {
    searchBySize(state, Keystrokes::warm);
}
void BM_ColdSearchAndSortBySize(benchmark::State& state) {
    searchBySize(state, Keystrokes::cachesEmptied);
}
void BM_FreshSearchAndSortBySize(benchmark::State& state) {
    searchBySize(state, Keystrokes::searchedAfresh);
}
BENCHMARK(BM_SearchAndSortBySize)->Apply(everySortBySize);
BENCHMARK(BM_ColdSearchAndSortBySize)->Apply(bySize)->Iterations(40);
BENCHMARK(BM_FreshSearchAndSortBySize)->Apply(bySize);

// The list without a search, on the same libraries: what a keystroke that finds every template
// pays beside its search, a reference to every record taken (each through the collection's one
// keeper of its records). No text is read, so its growth is that of the rows' memory alone.
void BM_ListWithoutSearchBySize(benchmark::State& state) {
    const int count = int(state.range(0));
    ModelContainer container(WorkspaceManager::modelSchema(),
                             ModelConfiguration::file(sizedLibrary(count).path));
    TemplateStore store(container.mainContext(), std::nullopt, defaults(), notifications());
    store.setSortMode(TemplateSortMode::manual);
    const auto collection = store.categories().front();
    benchmark::DoNotOptimize(store.filteredTemplates(*collection).size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.filteredTemplates(*collection).size());
    }
    state.counters["templates"] = double(count);
}
BENCHMARK(BM_ListWithoutSearchBySize)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// The A–Z list read again after one template was renamed and saved, on one collection of
// 10,000 and of 100,000: the new title takes its place among those already ordered.
void BM_SortAfterRename(benchmark::State& state) {
    const int count = int(state.range(0));
    static std::map<int, std::unique_ptr<Library>> libraries;
    auto& library = libraries[count];
    if (!library) {
        library = std::make_unique<Library>(1, count);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy.store"));
    QFile::copy(library->path, path);
    ModelContainer container(WorkspaceManager::modelSchema(), ModelConfiguration::file(path));
    TemplateStore store(container.mainContext(), std::nullopt, defaults(), notifications());
    store.setSortMode(TemplateSortMode::alphabeticalAZ);
    const auto collection = store.categories().front();
    const auto renamed = collection->sortedTemplates()[std::size_t(count / 2)];
    benchmark::DoNotOptimize(store.filteredTemplates(*collection).size());
    int round = 0;
    for (auto _ : state) {
        renamed->setTitle(QStringLiteral("Renamed %1").arg(++round));
        store.save();
        benchmark::DoNotOptimize(store.filteredTemplates(*collection).size());
    }
    state.counters["templates"] = double(count);
}
BENCHMARK(BM_SortAfterRename)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same read the first time after the program started: no title has been ordered yet.
void BM_FirstAlphabeticalSort(benchmark::State& state) {
    ModelContainer container(WorkspaceManager::modelSchema(),
                             ModelConfiguration::file(searchLibrary().path));
    std::optional<TemplateStore> store;
    store.emplace(container.mainContext(), std::nullopt, defaults(), notifications());
    const auto collection = store->categories().front();
    for (auto _ : state) {
        state.PauseTiming();
        store.reset();
        store.emplace(container.mainContext(), std::nullopt, defaults(), notifications());
        store->setSortMode(TemplateSortMode::alphabeticalAZ);
        state.ResumeTiming();
        store->setSearchText(QStringLiteral("re"));
        benchmark::DoNotOptimize(store->filteredTemplates(*collection).size());
    }
}

// Every column of the template table, in the order the store lays them out.
constexpr const char* kColumns =
    "\"_pk\", \"title\", \"body\", \"richBody\", \"richBodyJSON\", \"richBodyHTML\", "
    "\"richBodyOriginal\", \"annotationsData\", \"currentVersion\", \"wordCount\", \"charCount\", "
    "\"usageCount\", \"lastUsed\", \"isFavorite\", \"isPinned\", \"sortOrder\", \"category\", "
    "\"createdAt\", \"stableId\", \"snippetKeyword\", \"sourceLanguage\", \"firestoreId\", "
    "\"orgId\", \"teamId\", \"createdBy\", \"lastEditedBy\", \"updatedAt\", \"syncVersion\", "
    "\"syncState\", \"lastSyncedAt\"";
constexpr int kColumnCount = 30;

// The ORDER BY of each sort mode, ties in stored order as the store keeps them.
const char* orderOf(TemplateSortMode mode) {
    switch (mode) {
    case TemplateSortMode::manual:
        return "\"sortOrder\", \"_pk\"";
    case TemplateSortMode::alphabeticalAZ:
        return "\"title\" COLLATE NOCASE ASC, \"sortOrder\", \"_pk\"";
    case TemplateSortMode::alphabeticalZA:
        return "\"title\" COLLATE NOCASE DESC, \"sortOrder\", \"_pk\"";
    case TemplateSortMode::mostUsed:
        return "\"usageCount\" DESC, \"sortOrder\", \"_pk\"";
    case TemplateSortMode::recentlyUsed:
        return "\"lastUsed\" DESC, \"sortOrder\", \"_pk\"";
    case TemplateSortMode::recentlyCreated:
        return "\"createdAt\" DESC, \"sortOrder\", \"_pk\"";
    }
    return "";
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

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

[[gnu::noinline]] std::size_t rawSearch(sqlite3_stmt* stmt) {
    static const bool isText[kColumnCount] = {
        false, true,  true,  true,  true,  true,  true,  true,  false, false,
        false, false, false, false, false, false, false, false, true,  true,
        true,  true,  true,  true,  true,  true,  false, false, true,  false};
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, "%re%", 4, SQLITE_STATIC);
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
    const std::size_t found = records.size();
    for (RawRecord* record : records) {
        for (char* text : record->texts) {
            std::free(text);
        }
        std::free(record);
    }
    return found;
}

void BM_RawSqliteSearchAndSort(benchmark::State& state) {
    const auto mode = TemplateSortMode(state.range(0));
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(searchLibrary().path.toUtf8().constData(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
          db);
    // LIKE ignores the case of ASCII letters, as the store's search does of every letter.
    const std::string sql = std::string("SELECT ") + kColumns +
                            " FROM \"Template\" WHERE \"title\" LIKE ?1 OR \"body\" LIKE ?1 "
                            "ORDER BY " +
                            orderOf(mode);
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db);
    std::size_t found = 0;
    for (auto _ : state) {
        found = rawSearch(stmt);
        benchmark::DoNotOptimize(found);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["shown"] = double(found);
    state.SetLabel(rawValue(mode).toStdString());
}

// The fairest floor: a plain C program holding the same rows in memory (text as UTF-8, the
// sort keys as numbers), searching title and body without regard to ASCII case, and ordering the
// matches as the mode says, ties by manual order.
struct CRow {
    char* title;
    char* body;
    long long pk, sortOrder, usageCount, lastUsed, createdAt;
};

struct CLibrary {
    std::vector<CRow> rows;
    explicit CLibrary(const QString& path) {
        sqlite3* db = nullptr;
        check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "SELECT \"title\", \"body\", \"_pk\", \"sortOrder\", "
                                 "\"usageCount\", \"lastUsed\", \"createdAt\" FROM \"Template\"",
                                 -1, &stmt, nullptr),
              db);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const bool used = sqlite3_column_type(stmt, 5) != SQLITE_NULL;
            rows.push_back({copyColumn(stmt, 0), copyColumn(stmt, 1), sqlite3_column_int64(stmt, 2),
                            sqlite3_column_int64(stmt, 3), sqlite3_column_int64(stmt, 4),
                            used ? sqlite3_column_int64(stmt, 5) : LLONG_MIN,
                            sqlite3_column_int64(stmt, 6)});
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    ~CLibrary() {
        for (CRow& row : rows) {
            std::free(row.title);
            std::free(row.body);
        }
    }
};

bool containsIgnoringCase(const char* text, const char* needle, std::size_t length) {
    const char lower = char(std::tolower(needle[0]));
    const char upper = char(std::toupper(needle[0]));
    for (; *text; ++text) {
        if ((*text == lower || *text == upper) &&
            strncasecmp(text + 1, needle + 1, length - 1) == 0) {
            return true;
        }
    }
    return false;
}

[[gnu::noinline]] std::size_t cSearch(const CLibrary& library, const char* needle,
                                      TemplateSortMode mode, std::vector<const CRow*>& found) {
    const std::size_t length = std::strlen(needle);
    found.clear();
    for (const CRow& row : library.rows) {
        if (containsIgnoringCase(row.title, needle, length) ||
            containsIgnoringCase(row.body, needle, length)) {
            found.push_back(&row);
        }
    }
    const auto tie = [](const CRow* a, const CRow* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->pk < b->pk;
    };
    std::sort(found.begin(), found.end(), [&](const CRow* a, const CRow* b) {
        long long byKey = 0;
        switch (mode) {
        case TemplateSortMode::manual:
            break;
        case TemplateSortMode::alphabeticalAZ:
            byKey = strcasecmp(a->title, b->title);
            break;
        case TemplateSortMode::alphabeticalZA:
            byKey = strcasecmp(b->title, a->title);
            break;
        case TemplateSortMode::mostUsed:
            byKey = b->usageCount < a->usageCount ? -1 : b->usageCount > a->usageCount;
            break;
        case TemplateSortMode::recentlyUsed:
            byKey = b->lastUsed < a->lastUsed ? -1 : b->lastUsed > a->lastUsed;
            break;
        case TemplateSortMode::recentlyCreated:
            byKey = b->createdAt < a->createdAt ? -1 : b->createdAt > a->createdAt;
            break;
        }
        return byKey != 0 ? byKey < 0 : tie(a, b);
    });
    return found.size();
}

void BM_InMemoryCSearchAndSort(benchmark::State& state) {
    const auto mode = TemplateSortMode(state.range(0));
    static const CLibrary library(searchLibrary().path);
    std::vector<const CRow*> found;
    found.reserve(library.rows.size());
    std::size_t shown = 0;
    for (auto _ : state) {
        shown = cSearch(library, "re", mode, found);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = double(shown);
    state.SetLabel(rawValue(mode).toStdString());
}

// The floor of the growth: the same C search over libraries of each size, its rows in memory one
// after another; with `emptyCaches` as the store's search after the caches were emptied.
void cSearchBySize(benchmark::State& state, bool emptyCaches) {
    const auto mode = TemplateSortMode(state.range(0));
    const int count = int(state.range(1));
    static std::map<int, std::unique_ptr<CLibrary>> libraries;
    auto& library = libraries[count];
    if (!library) {
        library = std::make_unique<CLibrary>(Library(1, count).path);
    }
    std::vector<const CRow*> found;
    found.reserve(library->rows.size());
    for (auto _ : state) {
        if (emptyCaches) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(cSearch(*library, "re", mode, found));
    }
    state.counters["templates"] = double(count);
    state.SetLabel(rawValue(mode).toStdString());
}
void BM_InMemoryCSearchAndSortBySize(benchmark::State& state) {
    cSearchBySize(state, false);
}
void BM_ColdInMemoryCSearchAndSortBySize(benchmark::State& state) {
    cSearchBySize(state, true);
}
BENCHMARK(BM_InMemoryCSearchAndSortBySize)->Apply(everySortBySize);
BENCHMARK(BM_ColdInMemoryCSearchAndSortBySize)->Apply(bySize)->Iterations(40);

void sortModes(benchmark::internal::Benchmark* bench) {
    for (TemplateSortMode mode : allTemplateSortModes()) {
        bench->Arg(int(mode));
    }
}

BENCHMARK(BM_SearchAndSort)
    ->Apply(sortModes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_RawSqliteSearchAndSort)
    ->Apply(sortModes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_InMemoryCSearchAndSort)
    ->Apply(sortModes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_FirstAlphabeticalSort)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- Bulk move -------------------------------------------------------------------------------

// 1,000 templates of one collection moved to another, saved and the list fetched again.
void BM_BulkMoveThousand(benchmark::State& state) {
    static Library library(kCollections, kTemplates);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy.store"));
        QFile::copy(library.path, path);
        auto container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                          ModelConfiguration::file(path));
        auto store = std::make_unique<TemplateStore>(container->mainContext(), std::nullopt,
                                                     defaults(), notifications());
        // The selection: 1,000 templates taken in turn from every other collection.
        const TemplateCategoryList categories = store->categories();
        std::vector<TemplateList> sources;
        for (std::size_t c = 0; c + 1 < categories.size(); ++c) {
            sources.push_back(categories[c]->sortedTemplates());
        }
        IdentifierSet selection;
        for (std::size_t round = 0; selection.size() < kMoved; ++round) {
            for (const TemplateList& items : sources) {
                if (round < items.size() && selection.size() < kMoved) {
                    selection.insert(items[round]->persistentModelID());
                }
            }
        }
        const auto destination = store->categories().back();
        state.ResumeTiming();
        const ChangeOutcome outcome = store->bulkMoveTemplates(selection, destination);
        state.PauseTiming();
        if (outcome != ChangeOutcome::saved) {
            state.SkipWithError("the move was not saved");
            break;
        }
        store.reset();
        container.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulkMoveThousand)->Unit(benchmark::kMillisecond)->Iterations(9);

// ---- First load ------------------------------------------------------------------------------

// From an opened store file to the library screen's lists: the collections, the count, the
// pinned templates and the open collection's templates. With `newCountRule`, the first load
// after a release that counts words differently, which recounts every template once (their
// counts are right here, so nothing is written).
void firstLoad(benchmark::State& state, bool newCountRule) {
    static Library library(kCollections, kTemplates);
    std::size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (newCountRule) {
            defaults().remove(QLatin1String(TemplateStore::kCountRuleKey));
        } else {
            defaults().setValue(QLatin1String(TemplateStore::kCountRuleKey),
                                TemplateStore::kCountRule);
        }
        auto container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                          ModelConfiguration::file(library.path));
        state.ResumeTiming();
        {
            TemplateStore store(container->mainContext(), std::nullopt, defaults(),
                                notifications());
            const auto categories = store.filteredCategories();
            shown = store.filteredTemplates(*categories.front()).size() +
                    store.pinnedTemplates().size() + std::size_t(store.totalTemplateCount());
            benchmark::DoNotOptimize(shown);
            state.PauseTiming();
        }
        container.reset();
        state.ResumeTiming();
    }
    state.counters["templates"] = double(kTemplates);
}
void BM_FirstLoad(benchmark::State& state) {
    firstLoad(state, false);
}
void BM_FirstLoadUnderANewCountRule(benchmark::State& state) {
    firstLoad(state, true);
}
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FirstLoadUnderANewCountRule)->Unit(benchmark::kMillisecond)->Iterations(15);

// ---- Import ----------------------------------------------------------------------------------

// A TextExpander export of 1,000 snippets imported into a library of 10,000 templates: read,
// parsed, and one template added (and saved) per snippet.
void BM_ImportThousandSnippets(benchmark::State& state) {
    static Library library(kCollections, kTemplates);
    QTemporaryDir exportDir;
    const QString exportPath = exportDir.filePath(QStringLiteral("Snippets.textexpander"));
    {
        std::mt19937 random(7);
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                         "<dict><key>groupInfo</key><dict><key>groupName</key><string>Imported"
                         "</string></dict><key>snippetsTE2</key><array>";
        for (int i = 0; i < kMoved; ++i) {
            xml += "<dict><key>abbreviation</key><string>;s" + QByteArray::number(i) +
                   "</string><key>label</key><string></string><key>plainText</key><string>" +
                   words(random, 30, true).toUtf8() +
                   "</string><key>snippetType</key><integer>0</integer></dict>";
        }
        xml += "</array></dict></plist>";
        QFile file(exportPath);
        file.open(QIODevice::WriteOnly);
        file.write(xml);
    }
    VirtualScheduler mainThread;
    TemplatesAssembly assembly(mainThread, defaults(), notifications());
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy.store"));
        QFile::copy(library.path, path);
        auto container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                          ModelConfiguration::file(path));
        auto store = std::make_shared<TemplateStore>(container->mainContext(), std::nullopt,
                                                     defaults(), notifications());
        state.ResumeTiming();
        std::optional<ImportResult> result;
        auto run = [&]() -> Task<void> {
            auto service = assembly.makeImportService(store);
            result = co_await service->importFrom(QUrl::fromLocalFile(exportPath));
        };
        spawn(run);
        // The import gives the main thread a turn between its parts.
        mainThread.runUntilIdle();
        state.PauseTiming();
        if (!result || result->imported != kMoved) {
            state.SkipWithError("the import did not complete");
            break;
        }
        store.reset();
        container.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportThousandSnippets)->Unit(benchmark::kMillisecond)->Iterations(3);

// The growth the keystroke benches are held to, from 10,000 templates to 100,000.
constexpr int kMostGrowth = 12;

// The growth of one search from 1,000 to 100,000 templates, the store's and the C search's
// beside it: `store` and `floor` name the benches, `when` how the keystrokes found the library;
// with `held`, beside the goal.
void printGrowth(std::FILE* out, const penwick::bench::Medians& medians, TemplateSortMode mode,
                 const char* when, const char* store, const char* floor, bool held = true) {
    const std::string arg = std::to_string(int(mode));
    const auto at = [&](const char* bench, const char* count) {
        return medians.of(bench, arg + "/" + count);
    };
    const auto ours = [&](const char* count) { return at(store, count); };
    const auto theirs = [&](const char* count) { return at(floor, count); };
    if (ours("1000") && ours("10000") && ours("100000")) {
        std::fprintf(out,
                     "search \"re\" + sort %s at 1k / 10k / 100k%s: %.2f / %.2f / %.2f ms "
                     "(medians; 100k over 10k %.1fx%s)\n",
                     rawValue(mode).toUtf8().constData(), when, *ours("1000"), *ours("10000"),
                     *ours("100000"), *ours("100000") / *ours("10000"),
                     held ? (", goal " + std::to_string(kMostGrowth) + "x at most").c_str() : "");
    }
    if (theirs("1000") && theirs("10000") && theirs("100000")) {
        std::fprintf(out,
                     "  in-memory C search at 1k / 10k / 100k: %.2f / %.2f / %.2f ms "
                     "(100k over 10k %.1fx); the store at 100k %.2fx the C search\n",
                     *theirs("1000"), *theirs("10000"), *theirs("100000"),
                     *theirs("100000") / *theirs("10000"),
                     ours("100000") ? *ours("100000") / *theirs("100000") : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return penwick::bench::runBesideFloors(
        argc, argv, [](const penwick::bench::Medians& medians, std::FILE* out) {
            for (TemplateSortMode mode : allTemplateSortModes()) {
                const std::string arg = std::to_string(int(mode));
                const std::string what =
                    "search \"re\" + sort " + rawValue(mode).toStdString() + ", 10,000";
                penwick::bench::printBesideFloor(
                    out, what.c_str(), medians.of("BM_SearchAndSort", arg), "in-memory C search",
                    medians.of("BM_InMemoryCSearchAndSort", arg), "ms");
                penwick::bench::printBesideFloor(
                    out, (what + " (SQLite query)").c_str(), medians.of("BM_SearchAndSort", arg),
                    "plain SQLite", medians.of("BM_RawSqliteSearchAndSort", arg), "ms");
            }
            for (TemplateSortMode mode : allTemplateSortModes()) {
                printGrowth(out, medians, mode, "", "BM_SearchAndSortBySize",
                            "BM_InMemoryCSearchAndSortBySize");
            }
            for (TemplateSortMode mode :
                 {TemplateSortMode::manual, TemplateSortMode::alphabeticalZA}) {
                printGrowth(out, medians, mode, ", caches emptied before each search",
                            "BM_ColdSearchAndSortBySize", "BM_ColdInMemoryCSearchAndSortBySize");
                // What a keystroke that narrows nothing costs (the first, or one taken back).
                printGrowth(out, medians, mode, ", each searched from the start",
                            "BM_FreshSearchAndSortBySize", "BM_InMemoryCSearchAndSortBySize",
                            false);
            }
            const auto renameAt = [&](const char* count) {
                return medians.of("BM_SortAfterRename", count);
            };
            if (renameAt("10000") && renameAt("100000")) {
                std::fprintf(out,
                             "rename one template, save and read the A-Z list again at 10k / 100k: "
                             "%.2f / %.2f ms (goal at 100k: 10 ms; the changed row moves alone)\n",
                             *renameAt("10000"), *renameAt("100000"));
            }
            penwick::bench::printBesideFloor(
                out, "first load, 10,000, once after a change of the counting rule",
                medians.of("BM_FirstLoadUnderANewCountRule"), "every other first load",
                medians.of("BM_FirstLoad"), "ms");
            const auto listAt = [&](const char* count) {
                return medians.of("BM_ListWithoutSearchBySize", count);
            };
            if (listAt("1000") && listAt("10000") && listAt("100000")) {
                std::fprintf(
                    out,
                    "  the list without a search at 1k / 10k / 100k: %.3f / %.3f / %.2f ms "
                    "(100k over 10k %.1fx): a reference to every record taken, no text "
                    "read\n",
                    *listAt("1000"), *listAt("10000"), *listAt("100000"),
                    *listAt("100000") / *listAt("10000"));
            }
        });
}
