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

#include <algorithm>
#include <limits>
#include <numeric>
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

// The record's use counts, which a list that takes it writes: make_shared puts them just before
// the record.
template <typename Row> void prefetchCounts(const Row& row) {
    prefetch(reinterpret_cast<const char*>(row.item.get()) - 8);
}

template <typename Row> void prefetchTexts(const Row& row) {
    prefetch(row.title.constData());
    // A body's first two cache lines; a search mostly decides there, and the processor follows
    // a longer read on its own.
    prefetch(row.body.constData());
    if (row.body.size() > 32) {
        prefetch(row.body.constData() + 32);
    }
}

// Appends the record of each row of `order` that `take` accepts. In a sorted order the rows and
// the records' use counts lie all over memory: the rows are asked for two steps ahead and the
// counts of those taken one step ahead, each step kPrefetchAhead rows.
template <typename Row, typename Take>
void appendInOrder(const std::vector<Row>& rows, const std::vector<std::uint32_t>& order, Take take,
                   TemplateList& out) {
    const std::size_t size = order.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (i + 2 * kPrefetchAhead < size) {
            prefetch(&rows[order[i + 2 * kPrefetchAhead]]);
        }
        if (i + kPrefetchAhead < size && take(order[i + kPrefetchAhead])) {
            prefetchCounts(rows[order[i + kPrefetchAhead]]);
        }
        if (take(order[i])) {
            out.push_back(rows[order[i]].item);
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
            if (QThread::currentThread() != self->thread()) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self] {
                        if (self) {
                            self->contentChanged();
                        }
                    },
                    Qt::QueuedConnection);
            } else if (!self->m_posting) {
                self->contentChanged();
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
        contentChanged();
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
        contentChanged();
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

void TemplateStore::contentChanged() {
    m_contentRevision = m_contentRevision.value() + 1;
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
    if (entry.revision != revision || entry.rows.empty()) {
        entry = {revision, {}, {}, {}};
        const TemplateList items = sortedTemplatesOf(category);
        entry.rows.reserve(items.size());
        for (const auto& item : items) {
            if (item->isPinned()) {
                entry.pinned.push_back(std::uint32_t(entry.rows.size()));
            }
            entry.rows.push_back(listedRow(item));
        }
    }
    return entry;
}

TemplateStore::ListedTemplate TemplateStore::listedRow(const std::shared_ptr<Template>& item) {
    return {item, item->title(), item->body()};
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

const std::vector<std::uint32_t>& TemplateStore::orderOf(ListedCollection& listed,
                                                         TemplateSortMode mode) const {
    auto found = listed.orders.find(mode);
    if (found == listed.orders.end()) {
        found = listed.orders.emplace(mode, ordering(listed.rows, mode)).first;
    }
    return found->second;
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
    const std::vector<std::uint32_t>& order = orderOf(entry, m_sortMode.value());
    const SearchPattern pattern = searchPattern();
    const auto matches = [&](const ListedTemplate& row) {
        return pattern.isEmpty() || pattern.matches(row.title) || pattern.matches(row.body);
    };
    TemplateList out;
    out.reserve(order.size());
    if (pattern.isEmpty()) {
        appendInOrder(
            rows, order, [](std::uint32_t) { return true; }, out);
        return out;
    }
    if (m_sortMode.value() == TemplateSortMode::manual) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i + kPrefetchAhead < rows.size()) {
                prefetchCounts(rows[i + kPrefetchAhead]);
                prefetchTexts(rows[i + kPrefetchAhead]);
            }
            if (matches(rows[i])) {
                out.push_back(rows[i].item);
            }
        }
        return out;
    }
    // The texts are searched in manual order, the order they were read in and lie in memory, and
    // the matches then taken in the mode's order: searched in a sorted order, nearly every text
    // of a large library is a cache miss, and 100,000 templates took 13 times as long as 10,000.
    // Filtering the sorted list gives what a sort of the matches would.
    std::vector<std::uint8_t> matched(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + kPrefetchAhead < rows.size()) {
            prefetchTexts(rows[i + kPrefetchAhead]);
        }
        matched[i] = matches(rows[i]);
    }
    appendInOrder(
        rows, order, [&](std::uint32_t index) { return matched[index] != 0; }, out);
    return out;
}

TemplateList TemplateStore::computePinnedTemplates() const {
    (void)m_contentRevision.value();
    const SearchPattern pattern = searchPattern();
    if (pattern.isEmpty()) {
        return fetchPinnedTemplates();
    }
    TemplateList pinned;
    for (const auto& category : m_categories.value()) {
        const ListedCollection& entry = listed(*category);
        for (const std::uint32_t index : entry.pinned) {
            const ListedTemplate& row = entry.rows[index];
            if (pattern.matches(row.title) || pattern.matches(row.body)) {
                pinned.push_back(row.item);
            }
        }
    }
    return pinned;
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
        rows.push_back(listedRow(item));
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
