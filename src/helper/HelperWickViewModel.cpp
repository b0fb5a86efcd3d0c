#include "helper/HelperWickViewModel.h"

#include "settings/Preferences.h"

#include "ai/AIService.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "templates/LibraryText.h"

#include <algorithm>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

QString number(qint64 value) {
    return QString::number(value);
}

} // namespace

HelperWickViewModel::HelperWickViewModel(Collaborators collaborators, QObject* parent)
    : QObject(parent), m_modelContext(collaborators.modelContext),
      m_orgId(std::move(collaborators.orgId)), m_defaults(collaborators.defaults),
      m_scheduler(collaborators.scheduler), m_notifications(collaborators.notifications),
      m_isScreenReaderRunning(std::move(collaborators.isScreenReaderRunning)) {
    m_pinnedLanguageIds = Preferences::pinnedTranslateLanguages(m_defaults);
    m_searchScope = Preferences::helperWickSearchScope(m_defaults);
    m_libraryNotifier = m_allTemplates.addNotifier([this] { ++m_libraryGeneration; });
    m_changeObserver =
        m_notifications.observe(QString::fromLatin1(TemplateStore::kTemplateDidChange),
                                [self = QPointer<HelperWickViewModel>(this)](const QVariant&) {
                                    if (self) {
                                        self->libraryChanged();
                                    }
                                });
    fetchTemplates();
}

HelperWickViewModel::~HelperWickViewModel() {
    if (m_searchDebounceTimer) {
        m_scheduler.cancel(*m_searchDebounceTimer);
    }
    if (m_libraryRefresh) {
        m_scheduler.cancel(*m_libraryRefresh);
    }
}

void HelperWickViewModel::setTemplateStore(std::weak_ptr<TemplateStore> store) {
    m_templateStore = std::move(store);
    disconnect(m_storeConnection);
    if (const auto current = m_templateStore.lock()) {
        m_storeConnection = connect(current.get(), &TemplateStore::contentRevisionChanged, this,
                                    &HelperWickViewModel::libraryChanged);
    }
}

void HelperWickViewModel::libraryChanged() {
    m_libraryStale = true;
    if (m_libraryRefresh) {
        m_scheduler.cancel(*m_libraryRefresh);
    }
    m_libraryRefresh =
        m_scheduler.postAfter(kLibraryRefreshDelay, [self = QPointer<HelperWickViewModel>(this)] {
            if (self) {
                self->m_libraryRefresh.reset();
                if (self->m_libraryStale) {
                    self->fetchTemplates();
                }
            }
        });
}

void HelperWickViewModel::setAIService(AIService* service) {
    m_aiService = service;
}

AIService* HelperWickViewModel::aiService() const {
    return m_aiService.data();
}

void HelperWickViewModel::track(const AnalyticsEvent& event) const {
    if (m_analyticsService) {
        m_analyticsService->track(event);
    }
}

bool HelperWickViewModel::refreshLibrary() {
    if (m_libraryStale) {
        fetchTemplates();
        return true;
    }
    // One pass over the library: a template deleted or (un)pinned unannounced sends it to be
    // fetched again, and the pinned ones are picked on the way.
    bool changed = false;
    TemplateList pinned;
    for (const auto& item : m_allTemplates.value()) {
        if (item->isDeleted()) {
            changed = true;
            break;
        }
        if (item->isPinned()) {
            pinned.push_back(item);
        }
    }
    if (changed || pinned != allPinned()) {
        fetchTemplates();
        return true;
    }
    // Edits in place keep the objects: searches must look at their text afresh.
    ++m_libraryGeneration;
    m_pinnedMemo = PinnedMemo{m_libraryGeneration, std::move(pinned)};
    return false;
}

void HelperWickViewModel::reset() {
    // The library first: what the cleared search shows is worked out from it.
    refreshLibrary();
    resetState();
}

void HelperWickViewModel::resetForOpening() {
    if (m_libraryStale) {
        fetchTemplates();
    }
    resetState();
}

void HelperWickViewModel::checkLibrary() {
    if (!refreshLibrary()) {
        return;
    }
    // Nothing else moves the sections this soon after the opening.
    if (!m_capturedText.value() && m_searchText.value().isEmpty() && !m_openCategory.value()) {
        m_activeSection = defaultSection();
        m_selectedIndex = 0;
    }
}

void HelperWickViewModel::resetState() {
    setSearchText(QString());

    m_selectedIndex = 0;
    m_selectedToolFlatIndex = -1;
    m_showCopiedConfirmation = false;
    m_capturedText = std::nullopt;
    m_capturedRichBody = std::nullopt;

    m_activeTool = std::nullopt;
    m_toolStatus = HelperWickToolStatus::idle();
    m_translatingLanguage = std::nullopt;
    m_translateSelectionSection = TranslateSelectionSection::allLanguages;
    m_selectedLanguageIndex = 0;
    setTranslateSearchText(QString());
    m_isMouseNavigating = false;

    setSaveTemplateState(nullptr);
    setFixGrammarState(nullptr);
    setDraftReplyState(nullptr);
    m_openCategory = nullptr;

    m_showCount = m_showCount + 1;
    m_activeSection = defaultSection();
    m_selectedIndex = 0;
    Log::debug(kCategory, QStringLiteral("HelperWick state reset"));
}

void HelperWickViewModel::setCaptured(const std::optional<QString>& text,
                                      const std::optional<QByteArray>& richBody,
                                      const std::optional<QString>& html) {
    const bool hadText = m_capturedText.value().has_value();
    m_capturedText = text;
    m_capturedRichBody = richBody;
    m_capturedHTML = html;
    const bool hasText = text.has_value();
    if (hadText != hasText) {
        m_selectedIndex = 0;
        m_selectedToolFlatIndex = -1;
        m_isMouseNavigating = false;
        m_activeSection = hasText ? HelperWickSection::tools : defaultSection();
    }
    Log::debug(kCategory, QStringLiteral("Captured text set"),
               {{QStringLiteral("length"), number(text ? LibraryText::characterCount(*text) : 0)},
                {QStringLiteral("hasRichBody"), booleanText(richBody.has_value())},
                {QStringLiteral("hasHTML"), booleanText(html.has_value())},
                {QStringLiteral("showsTools"), booleanText(hasText)}});
}

void HelperWickViewModel::setFixGrammarState(std::unique_ptr<FixGrammarState> state) {
    m_fixGrammarState = std::move(state);
    Q_EMIT fixGrammarStateChanged();
}

void HelperWickViewModel::setDraftReplyState(std::unique_ptr<DraftReplyState> state) {
    m_draftReplyState = std::move(state);
    Q_EMIT draftReplyStateChanged();
}

void HelperWickViewModel::setSaveTemplateState(std::unique_ptr<SaveAsTemplateState> state) {
    m_saveTemplateState = std::move(state);
    Q_EMIT saveTemplateStateChanged();
}

// --- Sections and selection.

HelperWickSection HelperWickViewModel::defaultSection() const {
    if (hasPinnedTemplates()) {
        return HelperWickSection::pinned;
    }
    if (!m_recentTemplates.value().empty()) {
        return HelperWickSection::recents;
    }
    return HelperWickSection::categories;
}

TemplateList HelperWickViewModel::openCategoryTemplates() const {
    const auto category = m_openCategory.value();
    if (!category) {
        return {};
    }
    return filteredBySearch(category->sortedTemplates());
}

TemplateList HelperWickViewModel::templatesForActiveSection() const {
    switch (m_activeSection.value()) {
    case HelperWickSection::pinned:
        return pinnedTemplates();
    case HelperWickSection::recents:
        return visibleRecentTemplates();
    case HelperWickSection::categoryDetail:
        return openCategoryTemplates();
    case HelperWickSection::searchResults:
        return searchResults();
    case HelperWickSection::categories:
    case HelperWickSection::tools:
        return {};
    }
    return {};
}

int HelperWickViewModel::itemCountInActiveSection() const {
    switch (m_activeSection.value()) {
    case HelperWickSection::pinned:
        return int(pinnedTemplates().size());
    case HelperWickSection::recents:
        return int(visibleRecentTemplates().size());
    case HelperWickSection::categories:
        return int(m_categories.value().size());
    case HelperWickSection::categoryDetail:
        return int(openCategoryTemplates().size()) + 1;
    case HelperWickSection::searchResults:
        return int(searchResults().size());
    case HelperWickSection::tools:
        return int(availableTools().size());
    }
    return 0;
}

std::shared_ptr<Template> HelperWickViewModel::selectedTemplate() const {
    const TemplateList list = templatesForActiveSection();
    const int position = m_activeSection == HelperWickSection::categoryDetail
                             ? m_selectedIndex - 1
                             : m_selectedIndex.value();
    if (position < 0 || position >= int(list.size())) {
        return nullptr;
    }
    return list[std::size_t(position)];
}

std::shared_ptr<TemplateCategory> HelperWickViewModel::selectedCategory() const {
    const TemplateCategoryList list = m_categories;
    const int index = m_selectedIndex;
    if (m_activeSection != HelperWickSection::categories || index < 0 ||
        index >= int(list.size())) {
        return nullptr;
    }
    return list[std::size_t(index)];
}

std::optional<HelperWickToolType> HelperWickViewModel::selectedTool() const {
    const auto tools = availableTools();
    const int index = m_selectedToolFlatIndex;
    if (index < 0 || index >= tools.size()) {
        return std::nullopt;
    }
    return tools.at(index);
}

bool HelperWickViewModel::isToolSelectionInFirstColumn() const {
    return m_capturedText.value().has_value() && m_selectedToolFlatIndex >= 0 &&
           m_selectedToolFlatIndex % kToolColumns == 0;
}

void HelperWickViewModel::moveSelectionRight() {
    const int n = itemCountInActiveSection();
    if (n <= 0) {
        return;
    }
    m_selectedIndex = std::min(m_selectedIndex + 1, n - 1);
    Log::debug(kCategory, QStringLiteral("Selection moved right"),
               {{QStringLiteral("section"), sectionName(m_activeSection)},
                {QStringLiteral("index"), number(m_selectedIndex)},
                {QStringLiteral("total"), number(n)}});
}

void HelperWickViewModel::moveSelectionLeft() {
    const int n = itemCountInActiveSection();
    if (n <= 0) {
        return;
    }
    m_selectedIndex = std::max(m_selectedIndex - 1, 0);
    Log::debug(kCategory, QStringLiteral("Selection moved left"),
               {{QStringLiteral("section"), sectionName(m_activeSection)},
                {QStringLiteral("index"), number(m_selectedIndex)},
                {QStringLiteral("total"), number(n)}});
}

void HelperWickViewModel::moveSectionUp() {
    const HelperWickSection section = m_activeSection;
    if (section != HelperWickSection::pinned && section != HelperWickSection::recents) {
        const bool pinned = hasPinnedTemplates();
        const int count = int(pinned ? pinnedTemplates().size() : visibleRecentTemplates().size());
        if (count == 0) {
            return;
        }
        m_activeSection = pinned ? HelperWickSection::pinned : HelperWickSection::recents;
        m_selectedIndex = std::min(m_selectedIndex.value(), count - 1);
    }
    Log::debug(kCategory, QStringLiteral("Section changed"),
               {{QStringLiteral("section"), sectionName(m_activeSection)},
                {QStringLiteral("index"), number(m_selectedIndex)}});
}

void HelperWickViewModel::moveSectionDown() {
    const HelperWickSection section = m_activeSection;
    if (section == HelperWickSection::pinned || section == HelperWickSection::recents) {
        if (isSearching()) {
            const int count = int(searchResults().size());
            if (count == 0) {
                return;
            }
            m_activeSection = HelperWickSection::searchResults;
            m_selectedIndex = std::min(m_selectedIndex.value(), count - 1);
        } else if (!m_openCategory.value()) {
            const int count = int(m_categories.value().size());
            if (count == 0) {
                return;
            }
            m_activeSection = HelperWickSection::categories;
            m_selectedIndex = std::min(m_selectedIndex.value(), count - 1);
        } else {
            const int count = int(openCategoryTemplates().size()) + 1;
            m_activeSection = HelperWickSection::categoryDetail;
            m_selectedIndex = std::min(m_selectedIndex.value(), count - 1);
        }
    }
    Log::debug(kCategory, QStringLiteral("Section changed"),
               {{QStringLiteral("section"), sectionName(m_activeSection)},
                {QStringLiteral("index"), number(m_selectedIndex)}});
}

void HelperWickViewModel::moveToolSelectionRight() {
    m_isMouseNavigating = false;
    const int n = int(availableTools().size());
    if (n == 0) {
        return;
    }
    const int i = m_selectedToolFlatIndex;
    if (i < 0) {
        m_selectedToolFlatIndex = 0;
    } else if (i % kToolColumns < kToolColumns - 1 && i < n - 1) {
        m_selectedToolFlatIndex = i + 1;
    }
}

void HelperWickViewModel::moveToolSelectionLeft() {
    m_isMouseNavigating = false;
    const int n = int(availableTools().size());
    if (n == 0) {
        return;
    }
    const int i = m_selectedToolFlatIndex;
    if (i < 0) {
        m_selectedToolFlatIndex = 0;
    } else if (i % kToolColumns > 0) {
        m_selectedToolFlatIndex = i - 1;
    }
}

void HelperWickViewModel::moveToolSelectionUp() {
    m_isMouseNavigating = false;
    const int n = int(availableTools().size());
    if (n == 0) {
        return;
    }
    const int i = m_selectedToolFlatIndex;
    if (i < 0) {
        m_selectedToolFlatIndex = 0;
    } else if (i >= kToolColumns) {
        m_selectedToolFlatIndex = i - kToolColumns;
    }
}

void HelperWickViewModel::moveToolSelectionDown() {
    m_isMouseNavigating = false;
    const int n = int(availableTools().size());
    if (n == 0) {
        return;
    }
    const int i = m_selectedToolFlatIndex;
    if (i < 0) {
        m_selectedToolFlatIndex = 0;
        return;
    }
    if (i + kToolColumns < n) {
        m_selectedToolFlatIndex = i + kToolColumns;
        return;
    }
    const int lastRow = (n + kToolColumns - 1) / kToolColumns - 1;
    if (i / kToolColumns >= lastRow) {
        return;
    }
    m_selectedToolFlatIndex = std::min(i % kToolColumns + kToolColumns * lastRow, n - 1);
}

void HelperWickViewModel::hover(HelperWickSection section, int index) {
    if (index < 0 || (m_isScreenReaderRunning && m_isScreenReaderRunning())) {
        return;
    }
    m_isMouseNavigating = true;
    m_activeSection = section;
    m_selectedIndex = index;
}

void HelperWickViewModel::hoverTool(HelperWickToolType tool) {
    m_isMouseNavigating = true;
    const qsizetype position = availableTools().indexOf(tool);
    m_selectedToolFlatIndex = position < 0 ? 0 : int(position);
}

void HelperWickViewModel::clearToolSelection() {
    m_isMouseNavigating = false;
    m_selectedToolFlatIndex = -1;
}

void HelperWickViewModel::openCategory(const std::shared_ptr<TemplateCategory>& category) {
    if (!category) {
        return;
    }
    m_openCategory = category;
    m_activeSection = HelperWickSection::categoryDetail;
    m_selectedIndex = openCategoryTemplates().empty() ? 0 : 1;
    const qint64 count = qint64(category->templates().size());
    const QString categoryId = TemplateStore::analyticsId(*category);
    Log::debug(
        kCategory, QStringLiteral("Category opened"),
        {{QStringLiteral("category"), categoryId}, {QStringLiteral("templates"), number(count)}});
    track(analytics::helperWickCategoryOpened{
        .categoryId = categoryId, .templateCount = count, .source = QStringLiteral("grid")});
}

void HelperWickViewModel::closeCategory() {
    const auto closed = m_openCategory.value();
    m_openCategory = nullptr;
    m_activeSection = HelperWickSection::categories;
    int index = 0;
    if (closed) {
        const TemplateCategoryList list = m_categories;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->persistentModelID() == closed->persistentModelID()) {
                index = int(i);
                break;
            }
        }
    }
    m_selectedIndex = index;
    Log::debug(kCategory, QStringLiteral("Category closed, back to categories grid"));
}

} // namespace penwick
