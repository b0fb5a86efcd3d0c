// The helper view model's template fetch, the lists built from it and the search over them.

#include "helper/HelperWickViewModel.h"

#include "settings/Preferences.h"

#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "platform/store/ModelContext.h"
#include "templates/LibraryText.h"

#include <QSet>

#include <algorithm>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

Predicate workspacePredicate(const std::optional<QString>& orgId) {
    return orgId ? Predicate::equal(QStringLiteral("orgId"), *orgId)
                 : Predicate::isNull(QStringLiteral("orgId"));
}

struct ToolKeywords {
    HelperWickToolType tool;
    std::vector<QStringView> keywords;
};

const std::vector<ToolKeywords>& toolKeywords() {
    static const std::vector<ToolKeywords> table = {
        {HelperWickToolType::translate, {u"translate"}},
        {HelperWickToolType::fixGrammar, {u"fix grammar", u"grammar"}},
        {HelperWickToolType::draftReply, {u"reply to this", u"reply", u"draft"}},
        {HelperWickToolType::saveAsTemplate, {u"save", u"template"}},
    };
    return table;
}

} // namespace

void HelperWickViewModel::fetchTemplates() {
    // The same objects may come back edited: every reload searches afresh.
    ++m_libraryGeneration;
    m_libraryStale = false;
    if (m_libraryRefresh) {
        m_scheduler.cancel(*m_libraryRefresh);
        m_libraryRefresh.reset();
    }
    try {
        FetchDescriptor templates;
        templates.where(workspacePredicate(m_orgId)).sortedBy(QStringLiteral("usageCount"), false);
        TemplateList all = m_modelContext.fetch<Template>(templates);
        m_allTemplates = all;

        FetchDescriptor collections;
        collections.where(workspacePredicate(m_orgId)).sortedBy(QStringLiteral("sortOrder"));
        m_categories = m_modelContext.fetch<TemplateCategory>(collections);

        TemplateList recent;
        std::copy_if(all.begin(), all.end(), std::back_inserter(recent),
                     [](const auto& item) { return item->lastUsed().has_value(); });
        std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) {
            return *a->lastUsed() > *b->lastUsed();
        });
        if (recent.size() > std::size_t(kRecentTemplateLimit)) {
            recent.resize(std::size_t(kRecentTemplateLimit));
        }
        m_recentTemplates = recent;

        Log::debug(kCategory, QStringLiteral("Fetched templates for HelperWick"),
                   {{QStringLiteral("count"), QString::number(all.size())},
                    {QStringLiteral("categories"), QString::number(m_categories.value().size())},
                    {QStringLiteral("orgId"), m_orgId.value_or(QStringLiteral("personal"))}});
    } catch (const std::exception& e) {
        const LogError error(e);
        Log::error(kCategory, QStringLiteral("Failed to fetch templates for HelperWick"), error,
                   {{QStringLiteral("error"), error.description()}});
        m_allTemplates = TemplateList();
        m_categories = TemplateCategoryList();
    }
    m_selectedIndex = 0;
}

const TemplateList& HelperWickViewModel::allPinned() const {
    if (!m_pinnedMemo || m_pinnedMemo->library != m_libraryGeneration) {
        TemplateList pinned;
        for (const auto& item : m_allTemplates.value()) {
            if (item->isPinned()) {
                pinned.push_back(item);
            }
        }
        m_pinnedMemo = PinnedMemo{m_libraryGeneration, std::move(pinned)};
    }
    return m_pinnedMemo->pinned;
}

bool HelperWickViewModel::hasPinnedTemplates() const {
    return !allPinned().empty();
}

TemplateList HelperWickViewModel::filteredBySearch(const TemplateList& templates) const {
    const QString text = m_searchText;
    if (text.isEmpty()) {
        return templates;
    }
    const SearchPattern pattern(text.toLower());
    const HelperWickSearchScope scope = m_searchScope;
    if (m_matchMemo.text != text || m_matchMemo.scope != int(scope) ||
        m_matchMemo.library != m_libraryGeneration) {
        m_matchMemo = {text, int(scope), m_libraryGeneration, {}};
    }
    TemplateList out;
    for (const auto& item : templates) {
        auto known = m_matchMemo.matches.constFind(item.get());
        if (known == m_matchMemo.matches.cend()) {
            const bool byTitle =
                scope != HelperWickSearchScope::content && pattern.matches(item->title());
            const bool matches =
                byTitle || (scope != HelperWickSearchScope::name && pattern.matches(item->body()));
            known = m_matchMemo.matches.insert(item.get(), matches);
        }
        if (*known) {
            out.push_back(item);
        }
    }
    return out;
}

TemplateList HelperWickViewModel::pinnedTemplates() const {
    return filteredBySearch(allPinned());
}

TemplateList HelperWickViewModel::visibleRecentTemplates() const {
    if (!isSearching()) {
        return m_recentTemplates;
    }
    return filteredBySearch(m_recentTemplates);
}

TemplateList HelperWickViewModel::searchResults() const {
    // A template shows once: one the Recents row above already shows is not repeated here.
    QSet<const Template*> above;
    if (!hasPinnedTemplates()) {
        for (const auto& item : visibleRecentTemplates()) {
            above.insert(item.get());
        }
    }
    TemplateList unpinned;
    for (const auto& item : m_allTemplates.value()) {
        if (!item->isPinned() && !above.contains(item.get())) {
            unpinned.push_back(item);
        }
    }
    return filteredBySearch(unpinned);
}

bool HelperWickViewModel::isSearching() const {
    return !m_capturedText.value().has_value() && !m_searchText.value().isEmpty();
}

bool HelperWickViewModel::hasNoSearchResults() const {
    return isSearching() && !m_allTemplates.value().empty() &&
           filteredBySearch(m_allTemplates).empty();
}

QString HelperWickViewModel::toolSearchQuery() const {
    if (!m_capturedText.value().has_value()) {
        return QString();
    }
    return m_searchText.value().toLower().trimmed();
}

QList<HelperWickToolType> HelperWickViewModel::toolsMatching(const QString& typed) {
    // Each tool card shows its command with a slash ("/save"): typed so, it finds the tool.
    const QString query = typed.startsWith(QLatin1Char('/')) ? typed.mid(1) : typed;
    QList<HelperWickToolType> out;
    for (const ToolKeywords& entry : toolKeywords()) {
        const bool matches =
            query.isEmpty() ||
            std::any_of(entry.keywords.begin(), entry.keywords.end(),
                        [&](QStringView keyword) { return keyword.contains(query); });
        if (matches) {
            out.append(entry.tool);
        }
    }
    return out;
}

QList<HelperWickToolType> HelperWickViewModel::availableTools() const {
    return toolsMatching(toolSearchQuery());
}

void HelperWickViewModel::setSearchText(const QString& text) {
    m_searchText = text;
    searchTextDidChange();
}

void HelperWickViewModel::setSearchScope(HelperWickSearchScope scope) {
    const HelperWickSearchScope previous = m_searchScope;
    m_searchScope = scope;
    Preferences::setHelperWickSearchScope(scope, m_defaults);
    if (previous != scope) {
        track(analytics::settingChanged{.settingName = QStringLiteral("helperwick_search_scope"),
                                        .newValue = rawValue(scope),
                                        .previousValue = rawValue(previous)});
    }
    searchTextDidChange();
}

void HelperWickViewModel::searchTextDidChange() {
    m_selectedIndex = 0;
    const QString text = m_searchText;
    // Over a selection the text narrows the tools: the first that matches is the one Return
    // opens; with no text no card is chosen until an arrow or the pointer picks one.
    if (m_capturedText.value().has_value())
        m_selectedToolFlatIndex = !text.trimmed().isEmpty() && !availableTools().isEmpty() ? 0 : -1;
    if (!m_capturedText.value().has_value()) {
        if (text.isEmpty()) {
            m_activeSection = defaultSection();
        } else {
            m_openCategory = nullptr;
            // The selection starts on the first template the search shows.
            const bool pinned = hasPinnedTemplates();
            const std::size_t topRow =
                pinned ? pinnedTemplates().size() : visibleRecentTemplates().size();
            if (topRow == 0) {
                m_activeSection = HelperWickSection::searchResults;
            } else {
                m_activeSection = pinned ? HelperWickSection::pinned : HelperWickSection::recents;
            }
        }
    }
    if (text.isEmpty()) {
        // A pending report stays: it finds the field empty when it fires and sends nothing.
        return;
    }
    Log::debug(
        kCategory, QStringLiteral("Search query changed"),
        {{QStringLiteral("length"), QString::number(LibraryText::characterCount(text))},
         {QStringLiteral("results"), QString::number(filteredBySearch(m_allTemplates).size())},
         {QStringLiteral("showsTools"), booleanText(m_capturedText.value().has_value())}});
    if (m_searchDebounceTimer) {
        m_scheduler.cancel(*m_searchDebounceTimer);
    }
    QPointer<HelperWickViewModel> self(this);
    m_searchDebounceTimer = m_scheduler.postAfter(seconds(kSearchDebounceSeconds), [self] {
        if (self) {
            self->m_searchDebounceTimer.reset();
            self->reportSearch();
        }
    });
}

void HelperWickViewModel::reportSearch() {
    const QString text = m_searchText;
    if (text.isEmpty()) {
        return;
    }
    const bool toolsMode = m_capturedText.value().has_value();
    const qint64 results =
        toolsMode ? availableTools().size() : qint64(filteredBySearch(m_allTemplates).size());
    track(analytics::helperWickSearched{.queryLength = LibraryText::characterCount(text),
                                        .resultCount = results,
                                        .searchScope = rawValue(m_searchScope.value()),
                                        .isToolsMode = toolsMode,
                                        .hasResults = results > 0});
}

} // namespace penwick
