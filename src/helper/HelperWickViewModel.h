#pragma once

#include "ai/DraftReplyState.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "helper/FixGrammarState.h"
#include "helper/HelperWickTypes.h"
#include "helper/SaveAsTemplateState.h"
#include "templates/TemplateStore.h"
#include "translation/TranslationLanguage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QPropertyNotifier>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class AIService;
class AnalyticsService;
// Declared with the preferences, whose header cannot share a file with the model's.
enum class HelperWickSearchScope;
class ModelContext;
class NotificationCenter;
class UserDefaults;

// The observable state of the floating helper panel: the selection captured from the frontmost
// application, the workspace's templates and collections with the search over them, the keyboard
// and mouse selection, the translate-language picker and the active tool with its state object.
// One instance serves every opening: the coordinator calls reset() and then setCaptured() each
// time the panel opens.
//
// Main thread only. Every property is bindable and an equal write notifies nobody; the writes of
// searchText, searchScope and translateSearchText also run their change handling (selection,
// sections, search analytics) as described at their setters. Log lines carry counts, lengths and
// digests, never the user's text or the names of their templates and collections.
class HelperWickViewModel : public QObject {
    Q_OBJECT
public:
    enum class TranslateSelectionSection { pinned, recent, allLanguages };

    static constexpr int kToolColumns = 3;
    static constexpr int kRecentTemplateLimit = 5;
    static constexpr double kSearchDebounceSeconds = 0.5;
    static constexpr int kTitleCharacterLimit = 200;
    static constexpr int kBodyCharacterLimit = 50000;

    struct Collaborators {
        ModelContext& modelContext;
        // The workspace's organization; none for the personal workspace.
        std::optional<QString> orgId;
        // The search scope and the pinned and recent translate languages.
        UserDefaults& defaults;
        // Runs the search-analytics debounce.
        Scheduler& scheduler;
        // Where a saved template is announced ("com.vantu.penwick.templateDidChange").
        NotificationCenter& notifications;
        // None: no screen reader is taken to be running.
        ScreenReaderCheck isScreenReaderRunning = {};
    };

    explicit HelperWickViewModel(Collaborators collaborators, QObject* parent = nullptr);
    ~HelperWickViewModel() override;

    // --- Collaborators set by the creator.
    void setAnalyticsService(std::shared_ptr<AnalyticsService> service) {
        m_analyticsService = std::move(service);
    }
    const std::shared_ptr<AnalyticsService>& analyticsService() const { return m_analyticsService; }
    void setAIService(AIService* service);
    AIService* aiService() const;
    // Its changes keep the panel's lists current, as announced saves do.
    void setTemplateStore(std::weak_ptr<TemplateStore> store);
    std::shared_ptr<TemplateStore> templateStore() const { return m_templateStore.lock(); }
    // How save-as-template learns whether a keyword is in use (the snippet keyword cache).
    void setKeywordInUseCheck(KeywordInUseCheck check) { m_keywordInUse = std::move(check); }
    ModelContext& modelContext() const { return m_modelContext; }
    // The preferences the panel's screens read (paste behaviours, trigger prefix).
    UserDefaults& defaults() const { return m_defaults; }
    const std::optional<QString>& orgId() const { return m_orgId; }

    // --- Openings.
    // Prepares the view model for a new opening of the panel. The lists are fetched again only
    // when the library changed since they were last fetched, so the key answers at once.
    void reset();
    // reset() for an opening on the key: a change announced is fetched now, while the pass over
    // the whole library that finds unannounced ones is left to checkLibrary(), run once the
    // panel is on screen.
    void resetForOpening();
    // Fetches the lists again when a template went away or was pinned or unpinned without a
    // word from its writer, and then shows the sections as a fresh opening would.
    void checkLibrary();
    // Stores this opening's capture; a change between "something captured" and "nothing
    // captured" moves the selection to the tools or to the default section.
    void setCaptured(const std::optional<QString>& text, const std::optional<QByteArray>& richBody,
                     const std::optional<QString>& html);

    // --- Stored state.
    std::optional<QString> capturedText() const { return m_capturedText; }
    QBindable<std::optional<QString>> bindableCapturedText() { return &m_capturedText; }
    std::optional<QString> capturedHTML() const { return m_capturedHTML; }
    QBindable<std::optional<QString>> bindableCapturedHTML() { return &m_capturedHTML; }
    std::optional<QByteArray> capturedRichBody() const { return m_capturedRichBody; }
    QBindable<std::optional<QByteArray>> bindableCapturedRichBody() { return &m_capturedRichBody; }
    std::optional<HelperWickTool> activeTool() const { return m_activeTool; }
    QBindable<std::optional<HelperWickTool>> bindableActiveTool() { return &m_activeTool; }
    HelperWickToolStatus toolStatus() const { return m_toolStatus; }
    void setToolStatus(const HelperWickToolStatus& status) { m_toolStatus = status; }
    QBindable<HelperWickToolStatus> bindableToolStatus() { return &m_toolStatus; }
    std::optional<TranslationLanguage> translatingLanguage() const { return m_translatingLanguage; }
    void setTranslatingLanguage(const std::optional<TranslationLanguage>& language) {
        m_translatingLanguage = language;
    }
    QBindable<std::optional<TranslationLanguage>> bindableTranslatingLanguage() {
        return &m_translatingLanguage;
    }
    TranslateSelectionSection translateSelectionSection() const {
        return m_translateSelectionSection;
    }
    QBindable<TranslateSelectionSection> bindableTranslateSelectionSection() {
        return &m_translateSelectionSection;
    }
    int selectedLanguageIndex() const { return m_selectedLanguageIndex; }
    QBindable<int> bindableSelectedLanguageIndex() { return &m_selectedLanguageIndex; }
    bool isMouseNavigating() const { return m_isMouseNavigating; }
    QBindable<bool> bindableIsMouseNavigating() { return &m_isMouseNavigating; }
    QString translateSearchText() const { return m_translateSearchText; }
    // A changed text moves the picker selection to index 0 (to all languages when the search is
    // active).
    void setTranslateSearchText(const QString& text);
    QBindable<QString> bindableTranslateSearchText() { return &m_translateSearchText; }
    QStringList pinnedLanguageIds() const { return m_pinnedLanguageIds; }
    QBindable<QStringList> bindablePinnedLanguageIds() { return &m_pinnedLanguageIds; }
    QString searchText() const { return m_searchText; }
    // Every write, also of the same text, resets the selection, moves the sections and (for a
    // non-empty text) restarts the 0.5-second wait before the search is reported.
    void setSearchText(const QString& text);
    QBindable<QString> bindableSearchText() { return &m_searchText; }
    HelperWickSearchScope searchScope() const { return m_searchScope; }
    // Persists the scope, reports a change and then handles the search as setSearchText() does.
    void setSearchScope(HelperWickSearchScope scope);
    QBindable<HelperWickSearchScope> bindableSearchScope() { return &m_searchScope; }
    HelperWickSection activeSection() const { return m_activeSection; }
    QBindable<HelperWickSection> bindableActiveSection() { return &m_activeSection; }
    int selectedIndex() const { return m_selectedIndex; }
    QBindable<int> bindableSelectedIndex() { return &m_selectedIndex; }
    int selectedToolFlatIndex() const { return m_selectedToolFlatIndex; }
    QBindable<int> bindableSelectedToolFlatIndex() { return &m_selectedToolFlatIndex; }
    TemplateList allTemplates() const { return m_allTemplates; }
    // Whether the workspace has templates, and how many, without copying the list.
    bool hasTemplates() const { return !m_allTemplates.value().empty(); }
    qsizetype templateCount() const { return qsizetype(m_allTemplates.value().size()); }
    QBindable<TemplateList> bindableAllTemplates() { return &m_allTemplates; }
    std::shared_ptr<TemplateCategory> openCategory() const { return m_openCategory; }
    QBindable<std::shared_ptr<TemplateCategory>> bindableOpenCategory() { return &m_openCategory; }
    bool showCopiedConfirmation() const { return m_showCopiedConfirmation; }
    void setShowCopiedConfirmation(bool value) { m_showCopiedConfirmation = value; }
    QBindable<bool> bindableShowCopiedConfirmation() { return &m_showCopiedConfirmation; }
    int showCount() const { return m_showCount; }
    QBindable<int> bindableShowCount() { return &m_showCount; }
    TemplateList recentTemplates() const { return m_recentTemplates; }
    QBindable<TemplateList> bindableRecentTemplates() { return &m_recentTemplates; }
    TemplateCategoryList categories() const { return m_categories; }
    QBindable<TemplateCategoryList> bindableCategories() { return &m_categories; }
    // The tools' state objects; each assignment notifies.
    FixGrammarState* fixGrammarState() const { return m_fixGrammarState.get(); }
    DraftReplyState* draftReplyState() const { return m_draftReplyState.get(); }
    SaveAsTemplateState* saveTemplateState() const { return m_saveTemplateState.get(); }
    // Whether the search analytics wait is running.
    bool hasPendingSearchReport() const { return m_searchDebounceTimer.has_value(); }

    // --- Sections and selection.
    // pinned when a template is pinned, else recents when one was used, else categories.
    HelperWickSection defaultSection() const;
    std::shared_ptr<Template> selectedTemplate() const;
    std::shared_ptr<TemplateCategory> selectedCategory() const;
    std::optional<HelperWickToolType> selectedTool() const;
    TemplateList templatesForActiveSection() const;
    int itemCountInActiveSection() const;
    bool isToolSelectionInFirstColumn() const;
    // The open collection's templates by sortOrder, filtered by the search; empty when none is
    // open.
    TemplateList openCategoryTemplates() const;

    void moveSelectionLeft();
    void moveSelectionRight();
    void moveSectionUp();
    void moveSectionDown();
    void moveToolSelectionLeft();
    void moveToolSelectionRight();
    void moveToolSelectionUp();
    void moveToolSelectionDown();
    // The pointer is over a template or collection card; ignored while a screen reader runs.
    void hover(HelperWickSection section, int index);
    void hoverTool(HelperWickToolType tool);
    void clearToolSelection();
    void openCategory(const std::shared_ptr<TemplateCategory>& category);
    void closeCategory();

    // --- Templates and search.
    // Reloads the workspace's templates (most used first), its collections (by sortOrder) and
    // the five most recently used templates.
    void fetchTemplates();
    // Whether a change of the library awaits fetching.
    bool isLibraryStale() const { return m_libraryStale; }
    // How long after the last change of a burst the lists are fetched again.
    static constexpr Duration kLibraryRefreshDelay = std::chrono::milliseconds(250);
    bool hasPinnedTemplates() const;
    TemplateList pinnedTemplates() const;
    // The Recents row as it shows: while searching, only the recent templates that match.
    TemplateList visibleRecentTemplates() const;
    // The unpinned templates that match the search, without those the Recents row shows.
    TemplateList searchResults() const;
    bool isSearching() const;
    bool hasNoSearchResults() const;
    TemplateList filteredBySearch(const TemplateList& templates) const;
    QString toolSearchQuery() const;
    static QList<HelperWickToolType> toolsMatching(const QString& query);
    QList<HelperWickToolType> availableTools() const;

    // --- Translate languages.
    QList<TranslationLanguage> pinnedLanguages() const;
    QList<TranslationLanguage> recentLanguages() const;
    QList<TranslationLanguage> filteredLanguages() const;
    bool isTranslateSearchActive() const;
    std::optional<TranslationLanguage> selectedLanguage() const;
    void togglePinnedLanguage(const QString& id);
    void recordRecentLanguage(const TranslationLanguage& language);

    // --- Tools.
    void activateTranslate();
    void activatePolish();
    void activateSaveAsTemplate();
    void activateFixGrammar();
    void activateDraftReply();
    void deactivateTool();
    void moveLanguageSelectionUp();
    void moveLanguageSelectionDown();
    void moveLanguageSelectionLeft();
    void moveLanguageSelectionRight();
    // Whether the snippet keyword cache holds `keyword` for any template.
    bool isSnippetKeywordTaken(const QString& keyword) const;

    // Saves the captured selection as a new template at the top of `category`. None when
    // nothing was captured or the store refused the save; a refused save takes back exactly what
    // it changed and leaves every other pending change of the context in place.
    std::optional<SavedSelection> saveAsTemplate(const QString& name,
                                                 const std::shared_ptr<TemplateCategory>& category,
                                                 const std::optional<QString>& snippetKeyword);

Q_SIGNALS:
    void capturedTextChanged();
    void capturedHTMLChanged();
    void capturedRichBodyChanged();
    void activeToolChanged();
    void toolStatusChanged();
    void translatingLanguageChanged();
    void translateSelectionSectionChanged();
    void selectedLanguageIndexChanged();
    void isMouseNavigatingChanged();
    void translateSearchTextChanged();
    void pinnedLanguageIdsChanged();
    void searchTextChanged();
    void searchScopeChanged();
    void activeSectionChanged();
    void selectedIndexChanged();
    void selectedToolFlatIndexChanged();
    void allTemplatesChanged();
    void openCategoryChanged();
    void showCopiedConfirmationChanged();
    void showCountChanged();
    void recentTemplatesChanged();
    void categoriesChanged();
    void fixGrammarStateChanged();
    void draftReplyStateChanged();
    void saveTemplateStateChanged();

private:
    // What the writes of searchText and searchScope run after storing the value.
    void searchTextDidChange();
    void reportSearch();
    void activateTool(HelperWickTool tool, bool needsCapture);
    void track(const class AnalyticsEvent& event) const;
    void setFixGrammarState(std::unique_ptr<FixGrammarState> state);
    void setDraftReplyState(std::unique_ptr<DraftReplyState> state);
    void setSaveTemplateState(std::unique_ptr<SaveAsTemplateState> state);
    QList<TranslationLanguage> languagesOf(TranslateSelectionSection section) const;

    ModelContext& m_modelContext;
    const std::optional<QString> m_orgId;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    NotificationCenter& m_notifications;
    ScreenReaderCheck m_isScreenReaderRunning;
    std::shared_ptr<AnalyticsService> m_analyticsService;
    QPointer<AIService> m_aiService;
    std::weak_ptr<TemplateStore> m_templateStore;
    KeywordInUseCheck m_keywordInUse;
    std::optional<TimerId> m_searchDebounceTimer;
    std::unique_ptr<FixGrammarState> m_fixGrammarState;
    std::unique_ptr<DraftReplyState> m_draftReplyState;
    std::unique_ptr<SaveAsTemplateState> m_saveTemplateState;
    // Whether each template matches the search, worked out once per search text, scope and
    // loaded library: one keystroke filters several lists (the section choice, then each strip).
    struct MatchMemo {
        QString text;
        int scope = -1;
        quint64 library = 0;
        QHash<const Template*, bool> matches;
    };
    mutable MatchMemo m_matchMemo;
    // The pinned templates (unfiltered), for the library generation they were picked for: an
    // opening and each rebuild ask several times, and each pass over the whole library costs a
    // cache miss a template.
    struct PinnedMemo {
        quint64 library = 0;
        TemplateList pinned;
    };
    mutable std::optional<PinnedMemo> m_pinnedMemo;
    const TemplateList& allPinned() const;
    quint64 m_libraryGeneration = 0;
    QPropertyNotifier m_libraryNotifier;
    // A change of the library marks the lists stale and fetches them once the burst is over.
    void libraryChanged();
    // Brings the lists up to date as reset() does; true when they were fetched again.
    bool refreshLibrary();
    void resetState();
    bool m_libraryStale = false;
    std::optional<TimerId> m_libraryRefresh;
    std::optional<ObserverHandle> m_changeObserver;
    QMetaObject::Connection m_storeConnection;

    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, std::optional<QString>, m_capturedText,
                               &HelperWickViewModel::capturedTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, std::optional<QString>, m_capturedHTML,
                               &HelperWickViewModel::capturedHTMLChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, std::optional<QByteArray>, m_capturedRichBody,
                               &HelperWickViewModel::capturedRichBodyChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, std::optional<HelperWickTool>, m_activeTool,
                               &HelperWickViewModel::activeToolChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, HelperWickToolStatus, m_toolStatus,
                               &HelperWickViewModel::toolStatusChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, std::optional<TranslationLanguage>,
                               m_translatingLanguage,
                               &HelperWickViewModel::translatingLanguageChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(HelperWickViewModel, TranslateSelectionSection,
                                         m_translateSelectionSection,
                                         TranslateSelectionSection::allLanguages,
                                         &HelperWickViewModel::translateSelectionSectionChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(HelperWickViewModel, int, m_selectedLanguageIndex, 0,
                                         &HelperWickViewModel::selectedLanguageIndexChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(HelperWickViewModel, bool, m_isMouseNavigating, false,
                                         &HelperWickViewModel::isMouseNavigatingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, QString, m_translateSearchText,
                               &HelperWickViewModel::translateSearchTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, QStringList, m_pinnedLanguageIds,
                               &HelperWickViewModel::pinnedLanguageIdsChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, QString, m_searchText,
                               &HelperWickViewModel::searchTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, HelperWickSearchScope, m_searchScope,
                               &HelperWickViewModel::searchScopeChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(HelperWickViewModel, HelperWickSection, m_activeSection,
                                         HelperWickSection::categories,
                                         &HelperWickViewModel::activeSectionChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(HelperWickViewModel, int, m_selectedIndex, 0,
                                         &HelperWickViewModel::selectedIndexChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(HelperWickViewModel, int, m_selectedToolFlatIndex, -1,
                                         &HelperWickViewModel::selectedToolFlatIndexChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, TemplateList, m_allTemplates,
                               &HelperWickViewModel::allTemplatesChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, std::shared_ptr<TemplateCategory>,
                               m_openCategory, &HelperWickViewModel::openCategoryChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(HelperWickViewModel, bool, m_showCopiedConfirmation, false,
                                         &HelperWickViewModel::showCopiedConfirmationChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(HelperWickViewModel, int, m_showCount, 0,
                                         &HelperWickViewModel::showCountChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, TemplateList, m_recentTemplates,
                               &HelperWickViewModel::recentTemplatesChanged)
    Q_OBJECT_BINDABLE_PROPERTY(HelperWickViewModel, TemplateCategoryList, m_categories,
                               &HelperWickViewModel::categoriesChanged)
};

} // namespace penwick
