#pragma once

#include "templates/TemplateStore.h"
#include "ui/templates/LibraryActions.h"
#include "ui/templates/TemplateGridModel.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace penwick {

class UserDefaults;

// The templates screen: which of the gallery, one open collection or the favourites it shows,
// the search placeholder, "New Template", the gallery header's menus, the bulk actions on the
// selected collections with their delete confirmation, the rename of a collection asked for
// from the selection bar, and Escape.
//
// All its state but the confirmation and the rename request lives in the store, so the screen
// can be rebuilt at any time. The bulk actions work on the selected collections the gallery
// shows. Main thread only.
class TemplatesScreenModel final : public QObject {
    Q_OBJECT
public:
    enum class Content { gallery, collection, favorites };

    TemplatesScreenModel(TemplateStore& store, UserDefaults& defaults, QObject* parent = nullptr);

    TemplateStore& store() const { return m_store; }

    Content content() const;
    QString searchPlaceholder() const;
    void setSearchText(const QString& text) { m_store.setSearchText(text); }

    // "New Template": the open collection, else the first one listed; nothing without one.
    void newTemplate();
    void openCollection(const std::shared_ptr<TemplateCategory>& category);
    // Opens the favourites and empties the search.
    void openFavorites();

    // ---- Gallery header ------------------------------------------------------------------------

    QString sortLabel() const;
    void chooseSortMode(TemplateSortMode mode);
    void chooseFilterAll();
    // "Select": collection selection mode on; the selection is left as it was.
    void selectCollections();

    // ---- Collection selection ------------------------------------------------------------------

    bool isSelectingCollections() const { return m_store.categorySelection().isActive(); }
    // The selected collections the gallery lists.
    IdentifierSet selectedVisibleCategoryIds() const;
    int selectedCount() const { return int(selectedVisibleCategoryIds().size()); }
    bool allSelected() const;
    void selectAll();
    void deselectAll();
    void done();
    // "Edit" (enabled for exactly one), "Duplicate", "Delete".
    std::vector<SelectionActionItem> selectionActions();

    bool isDeleteConfirmationShown() const { return m_deleteConfirmationShown; }
    DeleteConfirmation deleteConfirmation() const;
    void confirmDelete();
    void cancelDelete();

    // The collection whose tile is to start its rename; the tile clears it when it has.
    std::optional<PersistentIdentifier> editTrigger() const { return m_editTrigger; }
    void consumeEditTrigger();

    // Escape on the screen: leaves the templates' selection mode, else the collections'; false
    // when neither was on (the key goes on).
    bool escape();

Q_SIGNALS:
    void contentChanged();
    void placeholderChanged();
    void selectionChanged();
    void deleteConfirmationChanged();
    void editTriggerChanged();
    // Opens the template editor for a new template in `category`.
    void createTemplate(const std::shared_ptr<penwick::TemplateCategory>& category);

private:
    TemplateStore& m_store;
    UserDefaults& m_defaults;
    bool m_deleteConfirmationShown = false;
    std::optional<PersistentIdentifier> m_editTrigger;
};

} // namespace penwick
