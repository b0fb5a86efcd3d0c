#include "ui/templates/TemplatesScreenModel.h"

#include "model/TemplateCategory.h"
#include "ui/templates/LibraryStrings.h"

#include <QPointer>

namespace penwick {

TemplatesScreenModel::TemplatesScreenModel(TemplateStore& store, UserDefaults& defaults,
                                           QObject* parent)
    : QObject(parent), m_store(store), m_defaults(defaults) {
    auto content = [this] {
        Q_EMIT contentChanged();
        Q_EMIT placeholderChanged();
    };
    connect(&store, &TemplateStore::selectedCategoryChanged, this, content);
    connect(&store, &TemplateStore::showFavoritesOnlyChanged, this, content);
    // A rename changes the placeholder of the open collection.
    connect(&store, &TemplateStore::categoriesChanged, this,
            &TemplatesScreenModel::placeholderChanged);
    auto selection = [this] { Q_EMIT selectionChanged(); };
    connect(&store.categorySelection(), &SelectionManager::isActiveChanged, this, selection);
    connect(&store.categorySelection(), &SelectionManager::selectedIDsChanged, this, selection);
    connect(&store, &TemplateStore::filteredCategoriesChanged, this, selection);
}

TemplatesScreenModel::Content TemplatesScreenModel::content() const {
    if (m_store.selectedCategory()) {
        return Content::collection;
    }
    return m_store.showFavoritesOnly() ? Content::favorites : Content::gallery;
}

QString TemplatesScreenModel::searchPlaceholder() const {
    if (const auto category = m_store.selectedCategory()) {
        return QStringLiteral("Search in ") + category->name() + QChar(0x2026);
    }
    if (m_store.showFavoritesOnly()) {
        return QStringLiteral("Search favorites\u2026");
    }
    return QStringLiteral("Search all templates\u2026");
}

void TemplatesScreenModel::newTemplate() {
    auto target = m_store.selectedCategory();
    if (!target) {
        const auto listed = m_store.filteredCategories();
        if (!listed.empty()) {
            target = listed.front();
        }
    }
    if (target) {
        Q_EMIT createTemplate(target);
    }
}

void TemplatesScreenModel::openCollection(const std::shared_ptr<TemplateCategory>& category) {
    m_store.setSelectedCategory(category);
}

void TemplatesScreenModel::openFavorites() {
    m_store.setShowFavoritesOnly(true);
    m_store.setSearchText(QString());
}

QString TemplatesScreenModel::sortLabel() const {
    return LibraryStrings::sortModeLabel(m_store.sortMode());
}

void TemplatesScreenModel::chooseSortMode(TemplateSortMode mode) {
    LibraryMenus::chooseSortMode(m_store, m_defaults, mode);
}

void TemplatesScreenModel::chooseFilterAll() {
    LibraryMenus::chooseFilterAll(m_defaults);
}

void TemplatesScreenModel::selectCollections() {
    m_store.categorySelection().setIsActive(true);
}

IdentifierSet TemplatesScreenModel::selectedVisibleCategoryIds() const {
    IdentifierSet listed;
    for (const auto& category : m_store.filteredCategories()) {
        listed.insert(category->persistentModelID());
    }
    IdentifierSet out = m_store.categorySelection().selectedIDs();
    return out.intersect(listed);
}

bool TemplatesScreenModel::allSelected() const {
    const auto listed = m_store.filteredCategories();
    return !listed.empty() && qsizetype(listed.size()) == selectedCount();
}

void TemplatesScreenModel::selectAll() {
    IdentifierSet ids;
    for (const auto& category : m_store.filteredCategories()) {
        ids.insert(category->persistentModelID());
    }
    m_store.categorySelection().selectAll(ids);
}

void TemplatesScreenModel::deselectAll() {
    m_store.categorySelection().deselectAll();
}

void TemplatesScreenModel::done() {
    m_store.categorySelection().exitSelectionMode();
}

std::vector<SelectionActionItem> TemplatesScreenModel::selectionActions() {
    QPointer<TemplatesScreenModel> self(this);
    std::vector<SelectionActionItem> out;
    out.push_back(
        {QStringLiteral("Edit"), QStringLiteral("pencil"), false, selectedCount() == 1, [self] {
             if (!self) {
                 return;
             }
             const IdentifierSet ids = self->selectedVisibleCategoryIds();
             if (ids.isEmpty()) {
                 return;
             }
             self->m_editTrigger = *ids.cbegin();
             Q_EMIT self->editTriggerChanged();
         }});
    out.push_back({QStringLiteral("Duplicate"), QStringLiteral("doc.on.doc"), false, true, [self] {
                       if (!self) {
                           return;
                       }
                       self->m_store.bulkDuplicateCategories(self->selectedVisibleCategoryIds());
                       self->m_store.categorySelection().exitSelectionMode();
                   }});
    out.push_back({QStringLiteral("Delete"), QStringLiteral("trash"), true, true, [self] {
                       if (self && !self->selectedVisibleCategoryIds().isEmpty() &&
                           !self->m_deleteConfirmationShown) {
                           self->m_deleteConfirmationShown = true;
                           Q_EMIT self->deleteConfirmationChanged();
                       }
                   }});
    return out;
}

DeleteConfirmation TemplatesScreenModel::deleteConfirmation() const {
    const IdentifierSet ids = selectedVisibleCategoryIds();
    const qint64 n = ids.size();
    qint64 m = 0;
    for (const auto& category : m_store.categories()) {
        if (ids.contains(category->persistentModelID())) {
            m += category->templateCount();
        }
    }
    return {QStringLiteral("Delete Collections"),
            QStringLiteral("This will permanently delete %1 %2 and all %3 %4 inside.")
                .arg(n)
                .arg(LibraryStrings::plural(n, QStringLiteral("collection")))
                .arg(m)
                .arg(LibraryStrings::plural(m, QStringLiteral("template"))),
            QStringLiteral("Delete %1").arg(n)};
}

void TemplatesScreenModel::confirmDelete() {
    const IdentifierSet ids = selectedVisibleCategoryIds();
    m_deleteConfirmationShown = false;
    Q_EMIT deleteConfirmationChanged();
    m_store.bulkDeleteCategories(ids);
    m_store.categorySelection().exitSelectionMode();
}

void TemplatesScreenModel::cancelDelete() {
    if (m_deleteConfirmationShown) {
        m_deleteConfirmationShown = false;
        Q_EMIT deleteConfirmationChanged();
    }
}

void TemplatesScreenModel::consumeEditTrigger() {
    if (m_editTrigger) {
        m_editTrigger.reset();
        Q_EMIT editTriggerChanged();
    }
}

bool TemplatesScreenModel::escape() {
    if (m_store.selection().isActive()) {
        m_store.selection().exitSelectionMode();
        return true;
    }
    if (m_store.categorySelection().isActive()) {
        m_store.categorySelection().exitSelectionMode();
        return true;
    }
    return false;
}

} // namespace penwick
