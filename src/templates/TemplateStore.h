#pragma once

#include "editor/features/EditorSnapshot.h"
#include "foundation/NotificationCenter.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceStores.h"
#include "templates/LibraryText.h"
#include "templates/SelectionManager.h"
#include "templates/TemplateSortMode.h"

#include <QLocale>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace penwick {

class AnalyticsEvent;
class ModelContext;
class SnippetKeywordCache;
class UserDefaults;

using TemplateCategoryList = std::vector<std::shared_ptr<TemplateCategory>>;
using TemplateList = std::vector<std::shared_ptr<Template>>;

// What an operation that changes the library did.
enum class ChangeOutcome {
    // The change was made and written to the library.
    saved,
    // Nothing was changed: the input was refused or there was nothing to do.
    unchanged,
    // The change was made in memory but writing it failed; saveError() says so in words for the
    // user. The change stays pending and goes out with the next save that succeeds.
    notSaved,
};

// A record an operation created, with what the operation did. `record` is null when the input
// was refused.
template <typename Record> struct Added {
    std::shared_ptr<Record> record;
    ChangeOutcome outcome = ChangeOutcome::unchanged;
};

// A template to add: what addTemplate() takes.
struct NewTemplate {
    QString title;
    TemplateContent content;
    std::optional<QString> snippetKeyword;
    // content.body is the plain form of the rich form already (worked out ahead, off the main
    // thread, as an import does): it is not worked out again.
    bool plainBodyKnown = false;
};

// The template library of one workspace: the collections and templates of the workspace in the
// model store, the lists the library screens show of them, the screens' search, sort, open
// collection and selections, and every operation that changes the library.
//
// Every change ends with save(), which posts "com.vantu.penwick.templateDidChange" when it
// succeeds; the operations that add, remove or move records then fetch the collection list again.
// Operations throw nothing: they return what they did, and a failed save is logged once and
// shown through saveError. Log lines and analytics events name records only by the digest of
// their identifier (analyticsId), never by their titles or names. Main thread only.
//
// The state is bindable: an equal write notifies nobody. The derived lists (filteredCategories,
// pinnedTemplates, totalTemplateCount) follow the collection list, the search text and
// contentRevision, which moves whenever the store changed a record or another part of the program
// announced a change of templates; filteredTemplates() and sorted() read the same inputs, so a
// binding that calls them follows them too.
class TemplateStore final : public QObject, public WorkspaceTemplateStore {
    Q_OBJECT
    Q_PROPERTY(penwick::TemplateCategoryList categories READ categories NOTIFY categoriesChanged
                   BINDABLE bindableCategories)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged
                   BINDABLE bindableSearchText)
    Q_PROPERTY(penwick::TemplateSortMode sortMode READ sortMode WRITE setSortMode NOTIFY
                   sortModeChanged BINDABLE bindableSortMode)
    Q_PROPERTY(
        std::shared_ptr<penwick::TemplateCategory> selectedCategory READ selectedCategory WRITE
            setSelectedCategory NOTIFY selectedCategoryChanged BINDABLE bindableSelectedCategory)
    Q_PROPERTY(bool showFavoritesOnly READ showFavoritesOnly WRITE setShowFavoritesOnly NOTIFY
                   showFavoritesOnlyChanged BINDABLE bindableShowFavoritesOnly)
    Q_PROPERTY(penwick::TemplateCategoryList filteredCategories READ filteredCategories NOTIFY
                   filteredCategoriesChanged BINDABLE bindableFilteredCategories)
    Q_PROPERTY(penwick::TemplateList pinnedTemplates READ pinnedTemplates NOTIFY
                   pinnedTemplatesChanged BINDABLE bindablePinnedTemplates)
    Q_PROPERTY(qint64 totalTemplateCount READ totalTemplateCount NOTIFY totalTemplateCountChanged
                   BINDABLE bindableTotalTemplateCount)
    Q_PROPERTY(quint64 contentRevision READ contentRevision NOTIFY contentRevisionChanged BINDABLE
                   bindableContentRevision)
    Q_PROPERTY(std::optional<QString> saveError READ saveError NOTIFY saveErrorChanged BINDABLE
                   bindableSaveError)

public:
    static constexpr const char* kTemplateDidChange = "com.vantu.penwick.templateDidChange";
    // The payload of a change notification after which the snippet keyword cache is current:
    // the change touched no keyword, or the store handed each changed template to the cache.
    static constexpr const char* kKeywordCacheCurrent = "keywordCacheCurrent";
    // The user default holding the counting rule the stored word and character counts follow,
    // and the rule of this release (2: list markers and lone punctuation are no words).
    static constexpr const char* kCountRuleKey = "templateCountRule";
    static constexpr qint64 kCountRule = 2;

    // When the lists that read every template (pinnedTemplates, totalTemplateCount) are first
    // worked out: at construction, or by computeLists() or their first read, whichever comes
    // first, so a start can draw its first frame before it reads the whole library.
    enum class ListTiming { atOnce, onFirstRead };

    // Reads the sort preference and fetches the workspace's collections (`orgId` none: the
    // personal workspace). `notifications` carries the change notification both ways.
    TemplateStore(ModelContext& context, std::optional<QString> orgId, UserDefaults& defaults,
                  NotificationCenter& notifications, ListTiming lists = ListTiming::atOnce,
                  QObject* parent = nullptr);
    ~TemplateStore() override;

    ModelContext& modelContext() const { return m_context; }
    const std::optional<QString>& orgId() const { return m_orgId; }

    // ---- State ---------------------------------------------------------------------------------

    // The workspace's collections in ascending sortOrder, as the last fetch published them.
    TemplateCategoryList categories() const override { return m_categories.value(); }
    QBindable<TemplateCategoryList> bindableCategories() const { return &m_categories; }
    const QString& searchText() const { return m_searchText.value(); }
    void setSearchText(const QString& value) { m_searchText = value; }
    QBindable<QString> bindableSearchText() { return &m_searchText; }
    TemplateSortMode sortMode() const { return m_sortMode; }
    // Does not write the preference; the screens do that when the user picks.
    void setSortMode(TemplateSortMode value) { m_sortMode = value; }
    QBindable<TemplateSortMode> bindableSortMode() { return &m_sortMode; }
    TemplateFilterMode filterMode() const { return TemplateFilterMode::all; }
    std::shared_ptr<TemplateCategory> selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(const std::shared_ptr<TemplateCategory>& value) {
        m_selectedCategory = value;
    }
    QBindable<std::shared_ptr<TemplateCategory>> bindableSelectedCategory() {
        return &m_selectedCategory;
    }
    bool showFavoritesOnly() const { return m_showFavoritesOnly; }
    void setShowFavoritesOnly(bool value) { m_showFavoritesOnly = value; }
    QBindable<bool> bindableShowFavoritesOnly() { return &m_showFavoritesOnly; }
    quint64 contentRevision() const { return m_contentRevision; }
    QBindable<quint64> bindableContentRevision() const { return &m_contentRevision; }
    // The user-facing sentence of the last failed save; none once a save succeeds.
    const std::optional<QString>& saveError() const { return m_saveError.value(); }
    QBindable<std::optional<QString>> bindableSaveError() const { return &m_saveError; }

    // The multi-selections of templates and of collections.
    SelectionManager& selection() { return m_selection; }
    SelectionManager& categorySelection() { return m_categorySelection; }

    // ---- Collaborators -------------------------------------------------------------------------

    void setActivityTracker(std::weak_ptr<DailyActivityTracker> tracker) override {
        m_activityTracker = std::move(tracker);
    }
    void setActivationTracker(std::weak_ptr<ActivationTracker> tracker) override {
        m_activationTracker = std::move(tracker);
    }
    void setAnalyticsService(std::shared_ptr<AnalyticsService> service) override {
        m_analyticsService = std::move(service);
    }
    std::shared_ptr<AnalyticsService> analyticsService() const { return m_analyticsService; }
    void setKeywordCache(std::weak_ptr<SnippetKeywordCache> cache) {
        m_keywordCache = std::move(cache);
    }
    // For a writer of the workspace's templates other than the store (the helper panel): hands
    // the saved `item` to the snippet keyword cache. True when a cache took it; the writer's
    // change notification then carries kKeywordCacheCurrent.
    bool keepKeywordCacheCurrent(const Template& item) const;

    // ---- Core ----------------------------------------------------------------------------------

    // Fetches the workspace's collections into categories. A fetch that fails publishes an empty
    // list. A selected collection that is no longer listed is deselected.
    void fetchCategories() override;
    // Saves the model context: true and the change notification on success; on failure one error
    // line, saveError set, and false. Nothing is rolled back.
    bool save() override;
    // The templates of the published collections.
    qint64 totalTemplateCount() const {
        ensureLists();
        return m_totalTemplateCount;
    }
    QBindable<qint64> bindableTotalTemplateCount() const {
        ensureLists();
        return &m_totalTemplateCount;
    }
    // How many templates `category` holds, counted without reading them where the store can.
    qint64 templateCount(const TemplateCategory& category) const;
    // Whether the lists that read every template are worked out (and followed from then on);
    // listsComputedChanged says when they become so.
    bool listsComputed() const { return m_listsBound; }
    // Works the lists out now, unless they are already.
    void computeLists();
    // Remembers (and restores) the open collection, by name, and the favourites view for the
    // workspace with id `workspaceKey`.
    void saveSelection(const QString& workspaceKey);
    void restoreSelection(const QString& workspaceKey);

    // The digest that stands for a record in log lines and analytics events.
    static QString analyticsId(const PersistentModel& record);

    // The plain body of `content`: the plain form (PlainText) of the first of its rich forms that
    // shows text — the web editor's HTML, else the RTF body, else the original rich body — or,
    // without a rich form this program can read, the body as it is. Every write of a template
    // stores it, so the plain flavour of a paste, the search, the counts and the AI see what the
    // rich form shows.
    static QString plainBody(const TemplateContent& content);

    // ---- Lists ---------------------------------------------------------------------------------

    // The collections in ascending sortOrder (ties in published order); under a search, those
    // whose name matches or that hold a matching template.
    TemplateCategoryList filteredCategories() const { return m_filteredCategories; }
    QBindable<TemplateCategoryList> bindableFilteredCategories() const {
        return &m_filteredCategories;
    }
    // The templates of `category` in the sort mode's order (ties in stored order); under a search,
    // those whose title or body matches.
    TemplateList filteredTemplates(const TemplateCategory& category) const;
    // The pinned templates, collection by collection in published order and by sortOrder inside
    // each; under a search, those that match. The sort mode is not applied.
    TemplateList pinnedTemplates() const {
        ensureLists();
        return m_pinnedTemplates;
    }
    QBindable<TemplateList> bindablePinnedTemplates() const {
        ensureLists();
        return &m_pinnedTemplates;
    }
    // `items` in the sort mode's order, ties in input order; manual returns them unchanged.
    TemplateList sorted(TemplateList items) const;
    // What the library list shows now: the favourites of every listed collection in the
    // favourites view, else the open collection's templates, else every listed collection's,
    // each as filteredTemplates() gives them.
    TemplateList visibleTemplates() const;
    // Selects exactly the templates (collections) the library list shows now.
    void selectAllVisibleTemplates();
    void selectAllVisibleCategories();

    // ---- Template lifecycle --------------------------------------------------------------------

    // A new template at the top of `category` (the others move down one place). Refused when the
    // title is empty once spaces and tabs are trimmed; the stored title is the one passed.
    Added<Template> addTemplate(const std::shared_ptr<TemplateCategory>& category,
                                const QString& title, const TemplateContent& content,
                                const std::optional<QString>& snippetKeyword = std::nullopt);
    // What addTemplate() of each item in turn gives (the last one ends up first), written in one
    // save: an import of a thousand snippets need not rewrite the collection a thousand times.
    std::vector<Added<Template>> addTemplates(const std::shared_ptr<TemplateCategory>& category,
                                              const std::vector<NewTemplate>& items);
    // addTemplates() of `total` items in parts, a save each, for an import too large for one turn
    // of the event loop: `items` are those from `offset` on. The first part makes room for all of
    // them; together the parts give the order one addTemplates() of all would.
    std::vector<Added<Template>> addTemplatesPart(const std::shared_ptr<TemplateCategory>& category,
                                                  const std::vector<NewTemplate>& items,
                                                  qint64 offset, qint64 total);
    // One more use of `item`, from `source` ("editor_copy", "helperwick_paste", ...). A stored
    // body that differs from the plain form of the rich form is mended on the way.
    ChangeOutcome recordTemplateUse(const std::shared_ptr<Template>& item, const QString& source);
    // Deletes `item` with its versions and translations.
    ChangeOutcome deleteTemplate(const std::shared_ptr<Template>& item);
    // Writes the editor's state into `item` without a new version. Refused for an empty title.
    ChangeOutcome autosaveTemplate(const std::shared_ptr<Template>& item, const QString& title,
                                   const TemplateContent& content,
                                   const std::optional<QString>& snippetKeyword);
    // Writes the editor's state into `item` and records it as the next version.
    ChangeOutcome saveVersion(const std::shared_ptr<Template>& item, const QString& title,
                              const TemplateContent& content,
                              const std::optional<QString>& snippetKeyword,
                              const std::optional<QString>& changeNote = std::nullopt);
    // Puts back what `snapshot` captured; nothing happens when the template already holds it.
    ChangeOutcome revertTemplate(const std::shared_ptr<Template>& item,
                                 const EditorSnapshot& snapshot);

    // ---- Template moves, reordering and bulk operations ---------------------------------------

    // While `dragged` is dragged over `target` in `category`: `dragged` takes the target's place
    // and the collection is renumbered 0, 1, 2, ...
    ChangeOutcome reorderTemplates(const std::shared_ptr<Template>& dragged,
                                   const std::shared_ptr<Template>& target,
                                   const TemplateCategory& category);
    // Moves `item` to the end of `destination`, or to `sortOrder` there when given (a move taken
    // back puts the template where it stood).
    ChangeOutcome moveTemplate(const std::shared_ptr<Template>& item,
                               const std::shared_ptr<TemplateCategory>& destination,
                               std::optional<qint64> sortOrder = std::nullopt);
    // The bulk actions on the template selection. Identifiers of templates outside the published
    // collections are ignored; bulk delete also ignores every template the library list does not
    // show now (visibleTemplates()), so a search never hides what it deletes.
    ChangeOutcome bulkDeleteTemplates(const IdentifierSet& ids);
    ChangeOutcome bulkMoveTemplates(const IdentifierSet& ids,
                                    const std::shared_ptr<TemplateCategory>& destination);
    ChangeOutcome bulkPinTemplates(const IdentifierSet& ids);
    ChangeOutcome bulkUnpinTemplates(const IdentifierSet& ids);
    // Copies land at the end of their source's collection, titled "<title> (Copy)".
    ChangeOutcome bulkDuplicateTemplates(const IdentifierSet& ids);

    // ---- Collection operations -----------------------------------------------------------------

    // A new collection after the others; any name is accepted as it is.
    Added<TemplateCategory> addCategory(const QString& name, const QString& colorHex,
                                        const QString& headerColorHex);
    // Renames (trimmed) and recolours; refused for a name that is empty once trimmed.
    ChangeOutcome updateCategory(const std::shared_ptr<TemplateCategory>& category,
                                 const QString& name, const QString& colorHex,
                                 const QString& headerColorHex);
    // Deletes the collection with its templates.
    ChangeOutcome deleteCategory(const std::shared_ptr<TemplateCategory>& category);
    // Deletes the selected collections that the library list shows now (filteredCategories()).
    ChangeOutcome bulkDeleteCategories(const IdentifierSet& ids);
    // Copies the selected collections, with their templates, after the others.
    ChangeOutcome bulkDuplicateCategories(const IdentifierSet& ids);
    // While `dragged` is dragged over `target`: `dragged` takes the target's place and the
    // collections are renumbered 0, 1, 2, ...
    ChangeOutcome reorderCategories(const std::shared_ptr<TemplateCategory>& dragged,
                                    const std::shared_ptr<TemplateCategory>& target);

    // Inserts the four starter collections with one template each; saves nothing.
    void seedDefaultContent() override;

Q_SIGNALS:
    void categoriesChanged();
    void searchTextChanged();
    void sortModeChanged();
    void selectedCategoryChanged();
    void showFavoritesOnlyChanged();
    void filteredCategoriesChanged();
    void pinnedTemplatesChanged();
    void totalTemplateCountChanged();
    void contentRevisionChanged();
    void saveErrorChanged();
    void listsComputedChanged();

private:
    // A read of a list that is not worked out yet works it out first: never a stale answer.
    void ensureLists() const {
        if (!m_listsBound) {
            const_cast<TemplateStore*>(this)->computeLists();
        }
    }

    // Reads of relations that cannot fail the caller: a store that cannot be read gives none.
    TemplateList templatesOf(const TemplateCategory& category) const;
    TemplateList sortedTemplatesOf(const TemplateCategory& category) const;
    std::shared_ptr<TemplateCategory> categoryOf(const Template& item) const;

    TemplateCategoryList computeFilteredCategories() const;
    TemplateList computePinnedTemplates() const;
    // The pinned templates of the published collections, read by a fetch of the pinned rows
    // alone: without a search nothing else need be read.
    TemplateList fetchPinnedTemplates() const;
    qint64 computeTotalTemplateCount() const;
    bool categoryMatches(const TemplateCategory& category, const SearchPattern& pattern) const;
    SearchPattern searchPattern() const;

    // The templates of the published collections whose identifier is in `ids` and that `keep`
    // accepts, collection by collection in published order, each in relation order.
    TemplateList resolveTemplates(const IdentifierSet& ids,
                                  const std::function<bool(const Template&)>& keep) const;
    TemplateCategoryList resolveCategories(const IdentifierSet& ids) const;

    // Writes the context; logs and sets saveError on failure. Posts nothing.
    bool writeContext();
    // What a change does to the snippet keywords: unknown, nothing, or only what the store
    // hands to the keyword cache itself.
    enum class KeywordEffect { unknown, none, toldToCache };
    void postChange(KeywordEffect effect = KeywordEffect::unknown);
    // Saves, then fetches the collections again when `refetch`; the lists are worked out once
    // and the change notification goes out last.
    ChangeOutcome finish(bool refetch, KeywordEffect effect = KeywordEffect::unknown);
    // Moves contentRevision. `shownBySaves`: every change since the last move is among the
    // records the context's saves wrote, so the lists follow those alone.
    void contentChanged(bool shownBySaves);
    void track(const AnalyticsEvent& event) const;
    void updateKeywordCache(const Template& item) const;
    // Brings a body stored before the plain form existed (or by another writer) in line with
    // the template's rich form, with its counts; true when the body changed. Saves nothing.
    static bool refreshPlainBody(Template& item);
    // Counts `item`'s body under the current rule; true when a stored count changed.
    static bool recount(Template& item);
    // Once per counting rule: recounts every stored template and saves those whose counts an
    // earlier rule made. The rule the stored counts follow is kept in the user defaults, so an
    // everyday load reads one value.
    void recountUnderCurrentRule();
    static void stamp(Template& item);
    static void stamp(TemplateCategory& category);
    static void writeContent(Template& item, const QString& title, const TemplateContent& content,
                             const std::optional<QString>& snippetKeyword);
    std::shared_ptr<Template> copyTemplate(const Template& source,
                                           const std::shared_ptr<TemplateCategory>& into,
                                           qint64 sortOrder) const;
    qint64 nextCategoryOrder() const;

    // A collection's templates in manual order with what a keystroke reads of each, taken once
    // per content revision: a search then reads plain values. The sort keys are read from the
    // records only when an order is made.
    struct ListedTemplate {
        // Kept alive by the collection's keeper (or, in sorted(), by the list sorted).
        Template* item;
        QString title;
        QString body;
        // The sortOrder as read, which with the record's row places the row in manual order.
        qint64 sortOrder = 0;
    };
    struct OrderedRow {
        std::uint32_t row;
        Template* item;
    };
    // A row a search matched, its record, and where: the place of the first match in the title,
    // or kInBody and its place in the body when the title has none, and the text's window there.
    // A place too far to be told is kept as 0 with a window that tells nothing. So the next
    // keystroke reads no text of a row whose match stays where it was.
    struct FoundRow {
        static constexpr std::uint32_t kInBody = 1u << 31;
        Template* item;
        std::uint32_t row;
        std::uint32_t at;
        SearchPattern::Window window;
    };
    // Holds the records of a collection's rows for the lists handed out: each entry of a list
    // shares this one owner (std::shared_ptr's aliasing form), so a keystroke that lists 100,000
    // templates counts one reference 100,000 times in one cache line instead of writing a count
    // in each record, wherever it lies, and again when the list goes. Rows that arrive later are
    // kept by a keeper of their own that holds the earlier one; records that left stay kept
    // until the keeper is made afresh.
    struct RecordKeeper {
        std::shared_ptr<const RecordKeeper> earlier;
        TemplateList records;
    };
    struct ListedCollection {
        quint64 revision = 0;
        // The context's saved records counted when the rows were last brought up to date.
        std::uint64_t journalMark = 0;
        std::vector<ListedTemplate> rows;
        std::shared_ptr<const RecordKeeper> keeper;
        // Keepers in the chain, and records kept that are no longer among the rows.
        std::size_t keepers = 0;
        std::size_t keptGone = 0;
        // The pinned rows' indices in row order: the pinned list of a keystroke reads only
        // those.
        std::vector<std::uint32_t> pinned;
        // Per sort mode other than manual, the rows in that mode's order (ties in manual order)
        // with their records, made when first asked for: a keystroke then filters in order and
        // sorts nothing, and takes each record from one list read from start to end.
        std::map<TemplateSortMode, std::vector<OrderedRow>> orders;
        // The last search of these rows, where its pattern finds places: the next keystroke,
        // whose search text extends this one, reads only the rows found, each from where its
        // match stood.
        std::optional<SearchPattern> searched;
        std::vector<FoundRow> found;
    };
    ListedCollection& listed(const TemplateCategory& category) const;
    // Keeps `arrived`, records that joined the rows, beside those kept already; with `gone`
    // records that left them. A long chain, or one holding many records that left, is made
    // afresh from the rows.
    static void keepRecords(ListedCollection& entry, TemplateList arrived, std::size_t gone);
    void readListed(const TemplateCategory& category, ListedCollection& entry) const;
    // Brings the rows, the pinned rows and each order made up to date with `changed`, the
    // templates saved since: each row moved where it now belongs, the others left in place.
    // False, changing nothing, when so many changed that reading the collection again is
    // quicker.
    bool updateListed(const TemplateCategory& category, ListedCollection& entry,
                      const std::vector<std::shared_ptr<PersistentModel>>& changed) const;
    // Whether row `a` comes before row `b` in `mode`'s order: its key, then manual order.
    bool comesBefore(const std::vector<ListedTemplate>& rows, TemplateSortMode mode,
                     std::uint32_t a, std::uint32_t b) const;
    // The pinned templates as fetchPinnedTemplates() gives them, kept from one change to the
    // next and brought up to date with the templates each save wrote.
    TemplateList keptPinnedTemplates() const;
    bool updatePinned(const std::vector<std::shared_ptr<PersistentModel>>& changed) const;
    static ListedTemplate listedRow(Template& item);
    // The rows' indices in `mode`'s order, ties in row order: the one ordering of the lists and
    // of sorted().
    std::vector<std::uint32_t> ordering(const std::vector<ListedTemplate>& rows,
                                        TemplateSortMode mode) const;
    const std::vector<OrderedRow>& orderOf(ListedCollection& listed, TemplateSortMode mode) const;
    // The rows of `entry` that `pattern` matches, in row order: the rows found by the last search
    // narrowed when `pattern` narrows it, else all of them searched. Kept for the next search.
    static const std::vector<FoundRow>& search(ListedCollection& entry,
                                               const SearchPattern& pattern);

    ModelContext& m_context;
    const std::optional<QString> m_orgId;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    const QLocale m_locale;
    mutable TitleCollator m_titleCollator;
    mutable std::unordered_map<const TemplateCategory*, ListedCollection> m_listed;
    // The last contentRevision whose change the context's saves do not show (another program's
    // save, a failed one): what was kept from before it is read again.
    quint64 m_unshownRevision = 0;
    // The context's saved records counted at the last move of contentRevision.
    std::uint64_t m_seenSaves = 0;
    struct KeptPinned {
        bool valid = false;
        quint64 revision = 0;
        std::uint64_t journalMark = 0;
        TemplateCategoryList categories;
        TemplateList items;
    };
    mutable KeptPinned m_keptPinned;
    std::weak_ptr<DailyActivityTracker> m_activityTracker;
    std::weak_ptr<ActivationTracker> m_activationTracker;
    std::shared_ptr<AnalyticsService> m_analyticsService;
    std::weak_ptr<SnippetKeywordCache> m_keywordCache;
    SelectionManager m_selection;
    SelectionManager m_categorySelection;
    ObserverHandle m_changeObserver;
    bool m_posting = false;
    bool m_listsBound = false;

    Q_OBJECT_BINDABLE_PROPERTY(TemplateStore, TemplateCategoryList, m_categories,
                               &TemplateStore::categoriesChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TemplateStore, QString, m_searchText,
                               &TemplateStore::searchTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(TemplateStore, TemplateSortMode, m_sortMode,
                                         TemplateSortMode::manual, &TemplateStore::sortModeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TemplateStore, std::shared_ptr<TemplateCategory>, m_selectedCategory,
                               &TemplateStore::selectedCategoryChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(TemplateStore, bool, m_showFavoritesOnly, false,
                                         &TemplateStore::showFavoritesOnlyChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(TemplateStore, quint64, m_contentRevision, 0,
                                         &TemplateStore::contentRevisionChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TemplateStore, std::optional<QString>, m_saveError,
                               &TemplateStore::saveErrorChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TemplateStore, TemplateCategoryList, m_filteredCategories,
                               &TemplateStore::filteredCategoriesChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TemplateStore, TemplateList, m_pinnedTemplates,
                               &TemplateStore::pinnedTemplatesChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(TemplateStore, qint64, m_totalTemplateCount, 0,
                                         &TemplateStore::totalTemplateCountChanged)
};

} // namespace penwick
