#pragma once

#include "foundation/Scheduler.h"
#include "ui/templates/CollectionEditors.h"
#include "ui/templates/LibraryGridView.h"
#include "ui/templates/ReorderDrag.h"
#include "ui/templates/TemplatesScreenModel.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace penwick {

class CollectionEditorWidget;
class LibraryLoadingView;
class PWSortButton;
class SelectionBar;

// The collections gallery: the "Collections" header with its sort, filter and actions menus,
// the collection selection bar while selecting, and the grid of the favourites tile, one tile
// per listed collection and the new-collection tile. Tiles open on a click (or toggle in
// selection mode), rename and recolour in place, offer Edit and Delete on a right-click and
// reorder by dragging.
class CollectionsGalleryPage final : public QWidget {
    Q_OBJECT
public:
    CollectionsGalleryPage(TemplatesScreenModel& screen, Scheduler& scheduler,
                           std::function<qreal()> randomFraction = {}, QWidget* parent = nullptr);
    ~CollectionsGalleryPage() override;

    LibraryGridView* grid() const { return m_grid; }
    // Shown instead of the grid until the store's lists are worked out.
    LibraryLoadingView* loadingView() const { return m_loading; }
    // The collections in the order the grid shows them (after the favourites tile).
    const TemplateCategoryList& shown() const { return m_categories; }
    CollectionRenameModel& rename() { return m_rename; }
    NewCollectionModel& newCollection() { return m_new; }
    ReorderDrag<TemplateCategory>& drag() { return m_drag; }
    // The grid row of a collection, or -1.
    int rowOf(const TemplateCategory& category) const;

    // Escape while a tile's editor is open cancels it (true).
    bool escape();
    // The keyboard arrives back from an open collection (or the favourites, with none): on its
    // tile.
    void takeKeyboard(const std::shared_ptr<TemplateCategory>& from);

private:
    void rebuild();
    // The tiles, or the loading state in their place.
    void showGrid(bool shown);
    void refreshSelectionBar();
    void placeEditor();
    void beginRename(const std::shared_ptr<TemplateCategory>& category);
    void confirmDelete(const std::shared_ptr<TemplateCategory>& category);
    void confirmDeleteSelected();
    std::shared_ptr<TemplateCategory> categoryAt(int row) const;
    QString keyOf(int row) const;
    void showTileMenu(int row, std::optional<QRect> anchor);
    // The editor over a tile closed: the keyboard goes to the tile with `key` (the collection
    // made or renamed, or the tile it was over) once the grid shows it.
    void returnKeyboardTo(const QString& key);
    void restoreKeyboard();
    int newTileRow() const { return int(m_categories.size()) + 1; }

    TemplatesScreenModel& m_screen;
    TemplateStore& m_store;
    TemplateCategoryList m_categories;
    CollectionRenameModel m_rename;
    NewCollectionModel m_new;
    ReorderDrag<TemplateCategory> m_drag;
    PWSortButton* m_sort = nullptr;
    SelectionBar* m_selectionBar = nullptr;
    LibraryGridView* m_grid = nullptr;
    LibraryListModel* m_listModel = nullptr;
    LibraryLoadingView* m_loading = nullptr;
    QVBoxLayout* m_column = nullptr;
    // The naming form over a tile, made when a collection is first named or renamed.
    CollectionEditorWidget* m_editor = nullptr;
    QPointer<QWidget> m_dialog;
    QString m_keyboardReturn;
    int m_keyboardFromRow = -1;
    bool m_rebuildPending = false;
};

} // namespace penwick
