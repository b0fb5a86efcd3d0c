// The template store's state, its fetch and save, and the lists the library screens show.

#include "templates/TemplateStore.h"

#include "foundation/UserDefaults.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"
#include "settings/TextUtilities.h"
#include "templates/TemplateStoreSupport.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#if defined(__x86_64__)
#endif

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <numeric>
#include <tuple>
#include <type_traits>
#include <unordered_set>

namespace penwick {

namespace {

QString selectedCollectionKey(const QString& workspaceKey) {
    return QStringLiteral("selectedCollection_") + workspaceKey;
}

QString showFavoritesKey(const QString& workspaceKey) {
    return QStringLiteral("showFavorites_") + workspaceKey;
}

// `items` reordered by `before` on keys read once per item, ties in input order.
template <typename Item, typename Key, typename Before>
std::vector<Item> stableSortedBy(std::vector<Item> items, const std::vector<Key>& keys,
                                 Before before) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(keys[a], keys[b]); });
    std::vector<Item> out;
    out.reserve(items.size());
    for (std::size_t index : order) {
        out.push_back(std::move(items[index]));
    }
    return out;
}

// How many rows ahead a search asks for the texts it will read. In a large library the texts lie
// all over the heap: read one after another, each is a wait on memory.
constexpr std::size_t kPrefetchAhead = 8;

inline void prefetch(const void* address) {
#if defined(__x86_64__)
    // g++ 12 drops __builtin_prefetch from a loop that calls out of line.
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

// A body's first four cache lines: most searches decide within them.
inline void prefetchBody(const QString& body) {
    const QChar* units = body.constData();
    const qsizetype size = body.size();
    prefetch(units);
    if (size > 32) {
        prefetch(units + 32);
    }
    if (size > 64) {
        prefetch(units + 64);
    }
    if (size > 96) {
        prefetch(units + 96);
    }
}

// Row `index` of a collection, `row`, found by `pattern` at `at` in its `text` (its body with
// `inBody`), as a found row holds it. A place too far to be told is kept as 0, with a window
// that tells nothing.
template <typename Found, typename Row>
Found foundAt(const Row& row, std::size_t index, const QString& text, bool inBody, qsizetype at,
              const SearchPattern& pattern) {
    const bool told = at < qsizetype(Found::kInBody) && pattern.findsPlaces();
    return Found{row.item, std::uint32_t(index),
                 (inBody ? Found::kInBody : 0) | (told ? std::uint32_t(at) : 0),
                 told ? SearchPattern::windowAt(text, at) : SearchPattern::unknownWindow()};
}

// Where `pattern` first matches `text` from `from` on, or -1; without places known, 0 for a
// match.
qsizetype firstPlace(const SearchPattern& pattern, const QString& text, qsizetype from = 0) {
    if (pattern.findsPlaces()) {
        return pattern.indexIn(text, from);
    }
    return pattern.matches(text) ? 0 : -1;
}

// Row `index`, `row`, as found by `pattern`: at `titleAt` in its title when that is a place,
// else where the pattern first matches its body; nothing for neither.
template <typename Found, typename Row>
std::optional<Found> foundIn(const Row& row, std::size_t index, const SearchPattern& pattern,
                             qsizetype titleAt) {
    if (titleAt >= 0) {
        return foundAt<Found>(row, index, row.title, false, titleAt, pattern);
    }
    const qsizetype at = firstPlace(pattern, row.body);
    if (at < 0) {
        return std::nullopt;
    }
    return foundAt<Found>(row, index, row.body, true, at, pattern);
}

// The rows of `rows` that hold `pattern` in their title or body, in row order, into `found`. A
// title is asked for 2 × kPrefetchAhead rows ahead and searched kPrefetchAhead rows ahead, and
// its body is asked for only when the title did not match: in a large library the search waits
// on memory, and a body its title spared is four lines less to wait for.
template <typename Row, typename Found>
void searchAll(const std::vector<Row>& rows, const SearchPattern& pattern,
               std::vector<Found>& found) {
    const std::size_t size = rows.size();
    found.clear();
    found.reserve(size);
    // The title's place for the rows searched ahead, by row modulo the ring's size.
    constexpr std::size_t kRing = 2 * kPrefetchAhead;
    std::array<qsizetype, kRing> titleAt{};
    const auto searchTitle = [&](std::size_t row) {
        const qsizetype at = firstPlace(pattern, rows[row].title);
        titleAt[row % kRing] = at;
        if (at < 0) {
            prefetchBody(rows[row].body);
        }
    };
    for (std::size_t row = 0; row < std::min(size, 2 * kPrefetchAhead); ++row) {
        prefetch(rows[row].title.constData());
    }
    for (std::size_t row = 0; row < std::min(size, kPrefetchAhead); ++row) {
        searchTitle(row);
    }
    for (std::size_t row = 0; row < size; ++row) {
        const qsizetype title = titleAt[row % kRing];
        if (row + 2 * kPrefetchAhead < size) {
            prefetch(rows[row + 2 * kPrefetchAhead].title.constData());
        }
        if (row + kPrefetchAhead < size) {
            searchTitle(row + kPrefetchAhead);
        }
        if (const auto match = foundIn<Found>(rows[row], row, pattern, title)) {
            found.push_back(*match);
        }
    }
}

// `found`, the rows an earlier search found, narrowed to those `pattern` matches, which narrows
// that search: a row's first match is where the earlier one stood or after it. Where the row's
// window tells, the text is not read; else it is searched from there (a title that no longer
// matches, then the body), its line asked for kPrefetchAhead rows ahead.
template <typename Row, typename Found>
void narrow(const std::vector<Row>& rows, const SearchPattern& pattern, std::vector<Found>& found) {
    const std::size_t size = found.size();
    const auto textOf = [&](const Found& entry) -> const QString& {
        const Row& row = rows[entry.row];
        return entry.at & Found::kInBody ? row.body : row.title;
    };
    const auto placeOf = [](const Found& entry) { return qsizetype(entry.at & ~Found::kInBody); };
    // What each row's window told, for the rows looked at ahead, by index modulo the ring's size.
    constexpr std::size_t kRing = 2 * kPrefetchAhead;
    std::array<std::optional<bool>, kRing> told{};
    const auto lookAhead = [&](std::size_t i) {
        told[i % kRing] = pattern.matchesAt(found[i].window);
        if (told[i % kRing] != true) {
            const QString& text = textOf(found[i]);
            prefetch(text.constData() + std::min(placeOf(found[i]), text.size()));
        }
    };
    for (std::size_t i = 0; i < std::min(size, kPrefetchAhead); ++i) {
        lookAhead(i);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::optional<bool> here = told[i % kRing];
        if (i + kPrefetchAhead < size) {
            lookAhead(i + kPrefetchAhead);
        }
        const Found entry = found[i];
        if (here == true) {
            found[kept++] = entry;
            continue;
        }
        // A match that no longer stands at the place starts after it.
        const bool inBody = (entry.at & Found::kInBody) != 0;
        const Row& row = rows[entry.row];
        const QString& text = textOf(entry);
        const qsizetype at = pattern.indexIn(text, placeOf(entry) + (here == false ? 1 : 0));
        std::optional<Found> match;
        if (at >= 0) {
            match = foundAt<Found>(row, entry.row, text, inBody, at, pattern);
        } else if (!inBody) {
            match = foundIn<Found>(row, entry.row, pattern, -1);
        }
        if (match) {
            found[kept++] = *match;
        }
    }
    found.resize(kept);
}

// Appends the record of each entry of `order` that `take` accepts, each owned through `keeper`.
template <typename Ordered, typename Take, typename Keeper>
void appendInOrder(const std::vector<Ordered>& order, Take take, const Keeper& keeper,
                   TemplateList& out) {
    for (const Ordered& entry : order) {
        if (take(entry.row)) {
            out.emplace_back(keeper, entry.item);
        }
    }
}

} // namespace

TemplateStore::TemplateStore(ModelContext& context, std::optional<QString> orgId,
                             UserDefaults& defaults, NotificationCenter& notifications,
                             ListTiming lists, QObject* parent)
    : QObject(parent), m_context(context), m_orgId(std::move(orgId)), m_defaults(defaults),
      m_notifications(notifications), m_titleCollator(m_locale) {
    // Nobody observes the store yet.
    m_sortMode.setValueBypassingBindings(TemplatePreferences::sortMode(defaults));
    recountUnderCurrentRule();
    fetchCategories();
    // Without a search this reads the collections only; the other two read every template.
    m_filteredCategories.setBinding([this] { return computeFilteredCategories(); });
    if (lists == ListTiming::atOnce) {
        computeLists();
    }
    // Others save templates on their own too (the helper panel saves a selection as a template)
    // and announce it; the lists must follow.
    QPointer<TemplateStore> self(this);
    m_changeObserver =
        notifications.observe(QString::fromLatin1(kTemplateDidChange), [self](const QVariant&) {
            if (!self) {
                return;
            }
            // A change saved through this store's context is among what its saves wrote; one
            // saved elsewhere is not, and the lists read everything again.
            if (QThread::currentThread() != self->thread()) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self] {
                        if (self) {
                            self->contentChanged(false);
                        }
                    },
                    Qt::QueuedConnection);
            } else if (!self->m_posting) {
                self->contentChanged(self->m_context.savedRecordCount() != self->m_seenSaves);
            }
        });
}

TemplateStore::~TemplateStore() = default;

void TemplateStore::computeLists() {
    if (m_listsBound) {
        return;
    }
    m_listsBound = true;
    m_pinnedTemplates.setBinding([this] { return computePinnedTemplates(); });
    m_totalTemplateCount.setBinding([this] { return computeTotalTemplateCount(); });
    Q_EMIT listsComputedChanged();
}

// ---- Core ------------------------------------------------------------------------------------

void TemplateStore::fetchCategories() {
    TemplateCategoryList fetched;
    try {
        fetched = m_context.fetch<TemplateCategory>(
            FetchDescriptor()
                .where(Predicate::equal(QStringLiteral("orgId"),
                                        m_orgId ? QVariant(*m_orgId) : QVariant()))
                .sortedBy(QStringLiteral("sortOrder")));
    } catch (const StoreError& error) {
        Log::error(Log::Category::app,
                   QStringLiteral("Fetching the collections failed — the list stays empty"), error,
                   {{QStringLiteral("error"), error.detail()}});
        fetched.clear();
    }
    PropertyUpdateGroup group;
    const auto selected = m_selectedCategory.value();
    if (selected && std::find(fetched.begin(), fetched.end(), selected) == fetched.end()) {
        m_selectedCategory = nullptr;
    }
    m_categories = std::move(fetched);
}

bool TemplateStore::writeContext() {
    try {
        m_context.save();
    } catch (const StoreError& error) {
        Log::error(Log::Category::app, QStringLiteral("Failed to save templates"), error,
                   {{QStringLiteral("error"), error.detail()}});
        m_saveError = error.userMessage();
        return false;
    }
    m_saveError = std::nullopt;
    return true;
}

void TemplateStore::postChange(KeywordEffect effect) {
    const bool cacheCurrent = effect == KeywordEffect::none ||
                              (effect == KeywordEffect::toldToCache && !m_keywordCache.expired());
    m_posting = true;
    m_notifications.post(QString::fromLatin1(kTemplateDidChange),
                         cacheCurrent ? QVariant(QString::fromLatin1(kKeywordCacheCurrent))
                                      : QVariant());
    m_posting = false;
}

bool TemplateStore::save() {
    bool saved = false;
    {
        PropertyUpdateGroup group;
        saved = writeContext();
        contentChanged(saved);
    }
    if (saved) {
        postChange();
    }
    return saved;
}

ChangeOutcome TemplateStore::finish(bool refetch, KeywordEffect effect) {
    bool saved = false;
    {
        // The lists are worked out once, when everything is in place.
        PropertyUpdateGroup group;
        saved = writeContext();
        contentChanged(saved);
        if (refetch) {
            fetchCategories();
        }
    }
    // Observers of the notification read the store as it now is.
    if (saved) {
        postChange(effect);
    }
    return saved ? ChangeOutcome::saved : ChangeOutcome::notSaved;
}

void TemplateStore::contentChanged(bool shownBySaves) {
    const quint64 next = m_contentRevision.valueBypassingBindings() + 1;
    if (!shownBySaves) {
        m_unshownRevision = next;
    }
    m_seenSaves = m_context.savedRecordCount();
    m_contentRevision = next;
}

QString TemplateStore::analyticsId(const PersistentModel& record) {
    const PersistentIdentifier id = record.persistentModelID();
    return analyticsIdentifier(record.entity().name(), id.rowId);
}

void TemplateStore::track(const AnalyticsEvent& event) const {
    if (m_analyticsService) {
        m_analyticsService->track(event);
    }
}

void TemplateStore::saveSelection(const QString& workspaceKey) {
    if (const auto selected = selectedCategory()) {
        m_defaults.setValue(selectedCollectionKey(workspaceKey), selected->name());
    } else {
        m_defaults.remove(selectedCollectionKey(workspaceKey));
    }
    m_defaults.setValue(showFavoritesKey(workspaceKey), showFavoritesOnly());
}

void TemplateStore::restoreSelection(const QString& workspaceKey) {
    setShowFavoritesOnly(m_defaults.boolValue(showFavoritesKey(workspaceKey)).value_or(false));
    const auto name = m_defaults.stringValue(selectedCollectionKey(workspaceKey));
    if (!name) {
        setSelectedCategory(nullptr);
        return;
    }
    const QString wanted = name->normalized(QString::NormalizationForm_C);
    std::shared_ptr<TemplateCategory> found;
    for (const auto& category : filteredCategories()) {
        if (category->name().normalized(QString::NormalizationForm_C) == wanted) {
            found = category;
            break;
        }
    }
    setSelectedCategory(found);
}

// ---- Reads that cannot fail ------------------------------------------------------------------

TemplateList TemplateStore::templatesOf(const TemplateCategory& category) const {
    try {
        return category.templates();
    } catch (const StoreError& error) {
        Log::error(Log::Category::app,
                   QStringLiteral("Reading a collection's templates failed — it shows none"), error,
                   {{QStringLiteral("category"), analyticsId(category)},
                    {QStringLiteral("error"), error.detail()}});
        return {};
    }
}

TemplateList TemplateStore::sortedTemplatesOf(const TemplateCategory& category) const {
    TemplateList items = templatesOf(category);
    std::vector<qint64> orders;
    orders.reserve(items.size());
    for (const auto& item : items) {
        orders.push_back(item->sortOrder());
    }
    return stableSortedBy(std::move(items), orders, std::less<qint64>());
}

std::shared_ptr<TemplateCategory> TemplateStore::categoryOf(const Template& item) const {
    try {
        return item.category();
    } catch (const StoreError& error) {
        Log::error(Log::Category::app,
                   QStringLiteral("Reading a template's collection failed — it has none"), error,
                   {{QStringLiteral("template"), analyticsId(item)},
                    {QStringLiteral("error"), error.detail()}});
        return nullptr;
    }
}

// ---- Lists -----------------------------------------------------------------------------------

TemplateStore::ListedCollection& TemplateStore::listed(const TemplateCategory& category) const {
    // Read past the bindings: a list bound to the store depends on these already, and a new
    // dependency taken in the middle of a property update group is not safe in Qt 6.4.
    const quint64 revision = m_contentRevision.valueBypassingBindings();
    if (m_listed.size() > 2 * m_categories.valueBypassingBindings().size() + 16) {
        m_listed.clear();
    }
    ListedCollection& entry = m_listed[&category];
    if (entry.revision == revision && !entry.rows.empty()) {
        return entry;
    }
    const std::uint64_t saves = m_context.savedRecordCount();
    bool updated = false;
    // Kept rows follow the saves since: an edit of one template of 100,000 moves that row alone.
    if (!entry.rows.empty() && m_unshownRevision <= entry.revision) {
        if (const auto changed =
                m_context.savedSince(entry.journalMark, Template::entityDescription())) {
            updated = updateListed(category, entry, *changed);
        }
    }
    if (!updated) {
        readListed(category, entry);
    }
    // What was found was found in the rows as they were.
    entry.searched.reset();
    entry.found = {};
    entry.revision = revision;
    entry.journalMark = saves;
    return entry;
}

void TemplateStore::readListed(const TemplateCategory& category, ListedCollection& entry) const {
    entry = {};
    TemplateList items = sortedTemplatesOf(category);
    entry.rows.reserve(items.size());
    for (const auto& item : items) {
        if (item->isPinned()) {
            entry.pinned.push_back(std::uint32_t(entry.rows.size()));
        }
        entry.rows.push_back(listedRow(*item));
    }
    entry.keeper = std::make_shared<const RecordKeeper>(RecordKeeper{nullptr, std::move(items)});
    entry.keepers = 1;
}

namespace {

// A chain of more keepers than this is made afresh, as is one that keeps more records that left
// than an eighth of the rows (and a few).
constexpr std::size_t kMostKeepers = 32;

bool keepsTooMany(std::size_t gone, std::size_t rows) {
    return gone > rows / 8 + 64;
}

} // namespace

void TemplateStore::keepRecords(ListedCollection& entry, TemplateList arrived, std::size_t gone) {
    entry.keptGone += gone;
    const bool tooMany = keepsTooMany(entry.keptGone, entry.rows.size());
    if (arrived.empty() && !tooMany) {
        return;
    }
    if (!tooMany && entry.keepers < kMostKeepers) {
        entry.keeper =
            std::make_shared<const RecordKeeper>(RecordKeeper{entry.keeper, std::move(arrived)});
        ++entry.keepers;
        return;
    }
    TemplateList records;
    records.reserve(entry.rows.size());
    for (const ListedTemplate& row : entry.rows) {
        records.push_back(std::static_pointer_cast<Template>(row.item->shared_from_this()));
    }
    entry.keeper = std::make_shared<const RecordKeeper>(RecordKeeper{nullptr, std::move(records)});
    entry.keepers = 1;
    entry.keptGone = 0;
}

namespace {

// A record's place in manual order: its sortOrder, then its row (the relation's own order).
using ManualKey = std::pair<qint64, qint64>;

ManualKey manualKey(qint64 sortOrder, const Template& item) {
    return {sortOrder, item.persistentModelID().rowId};
}

// `order` without the rows `drop` marks, each other row as `remap` numbers it, and the rows
// `add` each where `before` places it.
template <typename Ordered, typename Rows, typename Before>
std::vector<Ordered> reordered(std::vector<Ordered>& order, const std::vector<std::uint32_t>& remap,
                               const std::vector<bool>& drop, const std::vector<std::uint32_t>& add,
                               const Rows& rows, Before before) {
    std::vector<Ordered> kept;
    kept.reserve(order.size() + add.size());
    for (Ordered& entry : order) {
        if (!drop[entry.row]) {
            entry.row = remap[entry.row];
            kept.push_back(std::move(entry));
        }
    }
    std::vector<std::pair<std::size_t, std::uint32_t>> places;
    places.reserve(add.size());
    for (const std::uint32_t row : add) {
        const auto at = std::lower_bound(
            kept.begin(), kept.end(), row,
            [&](const Ordered& entry, std::uint32_t wanted) { return before(entry.row, wanted); });
        places.emplace_back(std::size_t(at - kept.begin()), row);
    }
    // Several at one place keep the order `before` gives them.
    std::sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : before(a.second, b.second);
    });
    std::vector<Ordered> out;
    out.reserve(kept.size() + add.size());
    std::size_t from = 0;
    for (const auto& [at, row] : places) {
        std::move(kept.begin() + std::ptrdiff_t(from), kept.begin() + std::ptrdiff_t(at),
                  std::back_inserter(out));
        out.push_back({row, rows[row].item});
        from = at;
    }
    std::move(kept.begin() + std::ptrdiff_t(from), kept.end(), std::back_inserter(out));
    return out;
}

// Beyond this many templates saved since, a collection is read again.
constexpr std::size_t kMostRowsMoved = 64;

} // namespace

bool TemplateStore::updateListed(
    const TemplateCategory& category, ListedCollection& entry,
    const std::vector<std::shared_ptr<PersistentModel>>& changed) const {
    if (changed.size() > kMostRowsMoved) {
        return false;
    }
    std::vector<ListedTemplate>& rows = entry.rows;
    // Whether `key` comes before row `row`; the row's record is read only on a tie of sortOrder.
    const auto precedes = [&](const ManualKey& key, std::size_t row) {
        return key.first != rows[row].sortOrder
                   ? key.first < rows[row].sortOrder
                   : key.second < rows[row].item->persistentModelID().rowId;
    };
    const auto follows = [&](const ManualKey& key, std::size_t row) {
        return key.first != rows[row].sortOrder
                   ? key.first > rows[row].sortOrder
                   : key.second > rows[row].item->persistentModelID().rowId;
    };
    struct Change {
        std::shared_ptr<Template> item;
        std::optional<std::size_t> at; // its row, when it has one
        bool belongs = false;
    };
    std::vector<Change> changes;
    std::vector<const Template*> unfound;
    for (const auto& record : changed) {
        Change change{std::static_pointer_cast<Template>(record), std::nullopt, false};
        const Template& item = *change.item;
        const auto owner =
            item.isDeleted() || item.modelContext() != &m_context ? nullptr : categoryOf(item);
        change.belongs = owner.get() == &category;
        // A row whose sortOrder stayed is found where its key puts it; another is looked for.
        const ManualKey key = manualKey(item.sortOrder(), item);
        std::size_t low = 0;
        std::size_t high = rows.size();
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (follows(key, mid)) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        if (low < rows.size() && rows[low].item == change.item.get()) {
            change.at = low;
        } else {
            unfound.push_back(&item);
        }
        changes.push_back(std::move(change));
    }
    if (!unfound.empty()) {
        std::sort(unfound.begin(), unfound.end());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const auto found = std::lower_bound(unfound.begin(), unfound.end(), rows[row].item);
            if (found != unfound.end() && *found == rows[row].item) {
                for (Change& change : changes) {
                    if (change.item.get() == *found) {
                        change.at = row;
                    }
                }
            }
        }
    }

    // Rows that keep their place take the new values there; the others leave and come back.
    std::vector<bool> drop(rows.size(), false);
    std::vector<std::uint32_t> stay;
    std::vector<std::shared_ptr<Template>> arriving;
    for (const Change& change : changes) {
        if (change.at && change.belongs && rows[*change.at].sortOrder == change.item->sortOrder()) {
            rows[*change.at] = listedRow(*change.item);
            drop[*change.at] = true; // in every order, placed again below
            stay.push_back(std::uint32_t(*change.at));
            continue;
        }
        if (change.at) {
            drop[*change.at] = true;
        }
        if (change.belongs) {
            arriving.push_back(change.item);
        }
    }
    std::vector<bool> leaving(rows.size(), false);
    bool anyLeaving = false;
    for (const Change& change : changes) {
        if (change.at && std::find(stay.begin(), stay.end(), *change.at) == stay.end()) {
            leaving[*change.at] = true;
            anyLeaving = true;
        }
    }
    // Records new to the rows, and rows that left the collection, for the keeper.
    TemplateList newcomers;
    std::size_t gone = 0;
    for (const Change& change : changes) {
        if (change.belongs && !change.at) {
            newcomers.push_back(change.item);
        } else if (change.at && !change.belongs) {
            ++gone;
        }
    }
    std::vector<std::uint32_t> remap(rows.size());
    std::vector<std::uint32_t> placed = stay;
    if (arriving.empty() && !anyLeaving) {
        std::iota(remap.begin(), remap.end(), std::uint32_t(0));
    } else {
        std::sort(arriving.begin(), arriving.end(), [](const auto& a, const auto& b) {
            return manualKey(a->sortOrder(), *a) < manualKey(b->sortOrder(), *b);
        });
        std::vector<ListedTemplate> next;
        next.reserve(rows.size() + arriving.size());
        std::size_t coming = 0;
        placed.clear();
        const auto arrive = [&] {
            placed.push_back(std::uint32_t(next.size()));
            next.push_back(listedRow(*arriving[coming++]));
        };
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (leaving[row]) {
                remap[row] = 0;
                continue;
            }
            while (coming < arriving.size() &&
                   precedes(manualKey(arriving[coming]->sortOrder(), *arriving[coming]), row)) {
                arrive();
            }
            remap[row] = std::uint32_t(next.size());
            if (drop[row]) {
                placed.push_back(remap[row]);
            }
            next.push_back(std::move(rows[row]));
        }
        while (coming < arriving.size()) {
            arrive();
        }
        rows = std::move(next);
        for (std::size_t row = 0; row < drop.size(); ++row) {
            drop[row] = drop[row] || leaving[row];
        }
    }

    // The pinned rows, in row order.
    std::vector<std::uint32_t> pinned;
    pinned.reserve(entry.pinned.size() + placed.size());
    for (const std::uint32_t row : entry.pinned) {
        if (!drop[row]) {
            pinned.push_back(remap[row]);
        }
    }
    for (const std::uint32_t row : placed) {
        if (rows[row].item->isPinned()) {
            pinned.push_back(row);
        }
    }
    std::sort(pinned.begin(), pinned.end());
    entry.pinned = std::move(pinned);

    for (auto& [mode, order] : entry.orders) {
        order = reordered(order, remap, drop, placed, rows,
                          [&, mode = mode](std::uint32_t a, std::uint32_t b) {
                              return comesBefore(rows, mode, a, b);
                          });
    }
    keepRecords(entry, std::move(newcomers), gone);
    return true;
}

bool TemplateStore::comesBefore(const std::vector<ListedTemplate>& rows, TemplateSortMode mode,
                                std::uint32_t a, std::uint32_t b) const {
    const auto byKey = [&](auto key, bool descending) -> std::optional<bool> {
        const auto ka = key(rows[a]);
        const auto kb = key(rows[b]);
        if (ka == kb) {
            return std::nullopt;
        }
        return descending ? kb < ka : ka < kb;
    };
    std::optional<bool> decided;
    switch (mode) {
    case TemplateSortMode::manual:
        break;
    case TemplateSortMode::alphabeticalAZ:
    case TemplateSortMode::alphabeticalZA: {
        const int order = m_titleCollator.compare(rows[a].title, rows[b].title);
        if (order != 0) {
            decided = mode == TemplateSortMode::alphabeticalAZ ? order < 0 : order > 0;
        }
        break;
    }
    case TemplateSortMode::mostUsed:
        decided = byKey([](const ListedTemplate& row) { return row.item->usageCount(); }, true);
        break;
    case TemplateSortMode::recentlyUsed:
        decided = byKey(
            [](const ListedTemplate& row) {
                const auto used = row.item->lastUsed();
                return used ? used->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            },
            true);
        break;
    case TemplateSortMode::recentlyCreated:
        decided = byKey(
            [](const ListedTemplate& row) { return row.item->createdAt().toMSecsSinceEpoch(); },
            true);
        break;
    }
    // Ties keep manual order, which is the rows' order.
    return decided ? *decided : a < b;
}

TemplateStore::ListedTemplate TemplateStore::listedRow(Template& item) {
    return {&item, item.title(), item.body(), item.sortOrder()};
}

std::vector<std::uint32_t> TemplateStore::ordering(const std::vector<ListedTemplate>& rows,
                                                   TemplateSortMode mode) const {
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    const auto by = [&](const auto& keys, auto before) {
        // Keys side by side: sorting 100,000 rows must not chase a pointer per comparison.
        std::vector<std::pair<std::decay_t<decltype(keys(rows.front()))>, std::uint32_t>> keyed;
        keyed.reserve(rows.size());
        for (std::uint32_t i = 0; i < rows.size(); ++i) {
            keyed.emplace_back(keys(rows[i]), i);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const auto& a, const auto& b) { return before(a.first, b.first); });
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            order[i] = keyed[i].second;
        }
    };
    if (rows.size() < 2) {
        return order;
    }
    switch (mode) {
    case TemplateSortMode::manual:
        break;
    case TemplateSortMode::alphabeticalAZ:
    case TemplateSortMode::alphabeticalZA: {
        std::vector<QString> titles;
        titles.reserve(rows.size());
        for (const ListedTemplate& row : rows) {
            titles.push_back(row.title);
        }
        const std::vector<std::uint32_t> ranks = m_titleCollator.ranks(titles);
        const auto rank = [&](const ListedTemplate& row) { return ranks[&row - rows.data()]; };
        if (mode == TemplateSortMode::alphabeticalAZ) {
            by(rank, std::less<std::uint32_t>());
        } else {
            by(rank, std::greater<std::uint32_t>());
        }
        break;
    }
    case TemplateSortMode::mostUsed:
        by([](const ListedTemplate& row) { return row.item->usageCount(); },
           std::greater<qint64>());
        break;
    case TemplateSortMode::recentlyUsed:
        // A template never used counts as used at the most distant past.
        by(
            [](const ListedTemplate& row) {
                const auto used = row.item->lastUsed();
                return used ? used->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            },
            std::greater<qint64>());
        break;
    case TemplateSortMode::recentlyCreated:
        by([](const ListedTemplate& row) { return row.item->createdAt().toMSecsSinceEpoch(); },
           std::greater<qint64>());
        break;
    }
    return order;
}

const std::vector<TemplateStore::OrderedRow>& TemplateStore::orderOf(ListedCollection& listed,
                                                                     TemplateSortMode mode) const {
    auto found = listed.orders.find(mode);
    if (found == listed.orders.end()) {
        std::vector<OrderedRow> order;
        order.reserve(listed.rows.size());
        for (const std::uint32_t row : ordering(listed.rows, mode)) {
            order.push_back({row, listed.rows[row].item});
        }
        found = listed.orders.emplace(mode, std::move(order)).first;
    }
    return found->second;
}

const std::vector<TemplateStore::FoundRow>& TemplateStore::search(ListedCollection& entry,
                                                                  const SearchPattern& pattern) {
    if (entry.searched && pattern.narrows(*entry.searched)) {
        narrow(entry.rows, pattern, entry.found);
    } else {
        searchAll(entry.rows, pattern, entry.found);
    }
    // A search that found few keeps no room for all.
    if (entry.found.size() < entry.found.capacity() / 2) {
        entry.found.shrink_to_fit();
    }
    if (pattern.findsPlaces()) {
        entry.searched = pattern;
    } else {
        entry.searched.reset();
    }
    return entry.found;
}

SearchPattern TemplateStore::searchPattern() const {
    return SearchPattern(m_searchText.value(), m_locale);
}

bool TemplateStore::categoryMatches(const TemplateCategory& category,
                                    const SearchPattern& pattern) const {
    if (pattern.matches(category.name())) {
        return true;
    }
    const auto& rows = listed(category).rows;
    return std::any_of(rows.begin(), rows.end(), [&](const ListedTemplate& row) {
        return pattern.matches(row.title) || pattern.matches(row.body);
    });
}

TemplateCategoryList TemplateStore::computeFilteredCategories() const {
    (void)m_contentRevision.value();
    TemplateCategoryList list = m_categories.value();
    std::vector<qint64> orders;
    orders.reserve(list.size());
    for (const auto& category : list) {
        orders.push_back(category->sortOrder());
    }
    list = stableSortedBy(std::move(list), orders, std::less<qint64>());
    const SearchPattern pattern = searchPattern();
    if (pattern.isEmpty()) {
        return list;
    }
    std::erase_if(list, [&](const auto& category) { return !categoryMatches(*category, pattern); });
    return list;
}

TemplateList TemplateStore::filteredTemplates(const TemplateCategory& category) const {
    (void)m_contentRevision.value();
    ListedCollection& entry = listed(category);
    const std::vector<ListedTemplate>& rows = entry.rows;
    const TemplateSortMode mode = m_sortMode.value();
    const SearchPattern pattern = searchPattern();
    TemplateList out;
    out.reserve(rows.size());
    if (mode == TemplateSortMode::manual) {
        // The rows are in manual order.
        if (pattern.isEmpty()) {
            for (const ListedTemplate& row : rows) {
                out.emplace_back(entry.keeper, row.item);
            }
            return out;
        }
        for (const FoundRow& found : search(entry, pattern)) {
            out.emplace_back(entry.keeper, found.item);
        }
        return out;
    }
    const std::vector<OrderedRow>& order = orderOf(entry, mode);
    if (pattern.isEmpty()) {
        appendInOrder(
            order, [](std::uint32_t) { return true; }, entry.keeper, out);
        return out;
    }
    // The texts are searched in manual order, the order they were read in and lie in memory, and
    // the matches then taken in the mode's order: searched in a sorted order, nearly every text
    // of a large library is a cache miss, and 100,000 templates took 13 times as long as 10,000.
    // Filtering the sorted list gives what a sort of the matches would.
    std::vector<std::uint8_t> matched(rows.size());
    for (const FoundRow& found : search(entry, pattern)) {
        matched[found.row] = 1;
    }
    appendInOrder(
        order, [&](std::uint32_t index) { return matched[index] != 0; }, entry.keeper, out);
    return out;
}

TemplateList TemplateStore::computePinnedTemplates() const {
    (void)m_contentRevision.value();
    const SearchPattern pattern = searchPattern();
    if (pattern.isEmpty()) {
        return keptPinnedTemplates();
    }
    TemplateList pinned;
    for (const auto& category : m_categories.value()) {
        const ListedCollection& entry = listed(*category);
        for (const std::uint32_t index : entry.pinned) {
            const ListedTemplate& row = entry.rows[index];
            if (pattern.matches(row.title) || pattern.matches(row.body)) {
                pinned.emplace_back(entry.keeper, row.item);
            }
        }
    }
    return pinned;
}

TemplateList TemplateStore::keptPinnedTemplates() const {
    const quint64 revision = m_contentRevision.valueBypassingBindings();
    const TemplateCategoryList& categories = m_categories.valueBypassingBindings();
    KeptPinned& kept = m_keptPinned;
    if (kept.valid && kept.revision == revision && kept.categories == categories) {
        return kept.items;
    }
    const std::uint64_t saves = m_context.savedRecordCount();
    bool updated = false;
    if (kept.valid && kept.categories == categories && m_unshownRevision <= kept.revision) {
        if (const auto changed =
                m_context.savedSince(kept.journalMark, Template::entityDescription())) {
            updated = updatePinned(*changed);
        }
    }
    if (!updated) {
        kept.items = fetchPinnedTemplates();
        kept.categories = categories;
        kept.valid = true;
    }
    kept.revision = revision;
    kept.journalMark = saves;
    return kept.items;
}

bool TemplateStore::updatePinned(
    const std::vector<std::shared_ptr<PersistentModel>>& changed) const {
    if (changed.size() > kMostRowsMoved) {
        return false;
    }
    TemplateList& items = m_keptPinned.items;
    std::vector<const PersistentModel*> gone;
    for (const auto& record : changed) {
        gone.push_back(record.get());
    }
    std::sort(gone.begin(), gone.end());
    std::erase_if(items, [&](const auto& item) {
        return std::binary_search(gone.begin(), gone.end(), item.get());
    });
    // As fetchPinnedTemplates() orders them: by collection in published order, then by
    // sortOrder, then by row.
    std::unordered_map<const TemplateCategory*, std::size_t> published;
    for (const auto& category : m_keptPinned.categories) {
        published.emplace(category.get(), published.size());
    }
    const auto keyOf = [&](const Template& item, const TemplateCategory* category) {
        const auto place = published.find(category);
        return std::tuple(place == published.end() ? published.size() : place->second,
                          item.sortOrder(), item.persistentModelID().rowId);
    };
    for (const auto& record : changed) {
        auto item = std::static_pointer_cast<Template>(record);
        if (item->isDeleted() || item->modelContext() != &m_context || !item->isPinned()) {
            continue;
        }
        const auto category = categoryOf(*item);
        if (!category || !published.count(category.get())) {
            continue;
        }
        const auto key = keyOf(*item, category.get());
        const auto at = std::lower_bound(items.begin(), items.end(), key,
                                         [&](const auto& held, const auto& wanted) {
                                             return keyOf(*held, categoryOf(*held).get()) < wanted;
                                         });
        items.insert(at, std::move(item));
    }
    return true;
}

TemplateList TemplateStore::fetchPinnedTemplates() const {
    std::vector<std::shared_ptr<Template>> fetched;
    try {
        fetched =
            m_context.fetch<Template>(FetchDescriptor()
                                          .where(Predicate::equal(QStringLiteral("isPinned"), true))
                                          .sortedBy(QStringLiteral("sortOrder")));
    } catch (const StoreError& error) {
        Log::error(Log::Category::app,
                   QStringLiteral("Reading the pinned templates failed — none are shown"), error,
                   {{QStringLiteral("error"), error.detail()}});
        return {};
    }
    // Fetched by sortOrder, ties in row order: the order of a collection's listed rows.
    std::unordered_map<const TemplateCategory*, TemplateList> byCategory;
    for (auto& item : fetched) {
        if (const auto category = categoryOf(*item)) {
            byCategory[category.get()].push_back(std::move(item));
        }
    }
    TemplateList pinned;
    for (const auto& category : m_categories.value()) {
        const auto found = byCategory.find(category.get());
        if (found != byCategory.end()) {
            pinned.insert(pinned.end(), found->second.begin(), found->second.end());
        }
    }
    return pinned;
}

qint64 TemplateStore::templateCount(const TemplateCategory& category) const {
    try {
        return category.templateCount();
    } catch (const StoreError& error) {
        Log::error(Log::Category::app,
                   QStringLiteral("Counting a collection's templates failed — it shows none"),
                   error,
                   {{QStringLiteral("category"), analyticsId(category)},
                    {QStringLiteral("error"), error.detail()}});
        return 0;
    }
}

qint64 TemplateStore::computeTotalTemplateCount() const {
    (void)m_contentRevision.value();
    qint64 total = 0;
    for (const auto& category : m_categories.value()) {
        total += templateCount(*category);
    }
    return total;
}

TemplateList TemplateStore::sorted(TemplateList items) const {
    const TemplateSortMode mode = m_sortMode.value();
    if (mode == TemplateSortMode::manual || items.size() < 2) {
        return items;
    }
    std::vector<ListedTemplate> rows;
    rows.reserve(items.size());
    for (const auto& item : items) {
        rows.push_back(listedRow(*item));
    }
    TemplateList out;
    out.reserve(items.size());
    for (const std::uint32_t index : ordering(rows, mode)) {
        out.push_back(std::move(items[index]));
    }
    return out;
}

TemplateList TemplateStore::visibleTemplates() const {
    if (const auto open = selectedCategory(); open && !showFavoritesOnly()) {
        return filteredTemplates(*open);
    }
    TemplateList visible;
    for (const auto& category : filteredCategories()) {
        for (auto& item : filteredTemplates(*category)) {
            if (!showFavoritesOnly() || item->isFavorite()) {
                visible.push_back(std::move(item));
            }
        }
    }
    return visible;
}

void TemplateStore::selectAllVisibleTemplates() {
    IdentifierSet ids;
    for (const auto& item : visibleTemplates()) {
        ids.insert(item->persistentModelID());
    }
    m_selection.selectAll(ids);
}

void TemplateStore::selectAllVisibleCategories() {
    IdentifierSet ids;
    for (const auto& category : filteredCategories()) {
        ids.insert(category->persistentModelID());
    }
    m_categorySelection.selectAll(ids);
}

TemplateList
TemplateStore::resolveTemplates(const IdentifierSet& ids,
                                const std::function<bool(const Template&)>& keep) const {
    TemplateList out;
    if (ids.isEmpty()) {
        return out;
    }
    for (const auto& category : m_categories.value()) {
        for (auto& item : templatesOf(*category)) {
            if (ids.contains(item->persistentModelID()) && (!keep || keep(*item))) {
                out.push_back(std::move(item));
            }
        }
    }
    return out;
}

TemplateCategoryList TemplateStore::resolveCategories(const IdentifierSet& ids) const {
    TemplateCategoryList out;
    for (const auto& category : m_categories.value()) {
        if (ids.contains(category->persistentModelID())) {
            out.push_back(category);
        }
    }
    return out;
}

} // namespace penwick
