#pragma once

#include "ui/templates/LibraryGridView.h"
#include "ui/templates/LibraryPainters.h"
#include "ui/templates/TemplateGridModel.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class QLabel;

namespace penwick {

class EmptyStateSlot;
class LibraryLoadingView;
class PWSortButton;
class SelectionBar;

// The favourites, or one open collection: the header with Back, the title, the count and the
// sort, filter and actions menus; the selection bar while selecting; the empty state or the grid
// of template cards. Cards open their Edit/Copy overlay on a click, pin with their star, offer
// Edit, Duplicate and Delete on a right-click and, in a collection, reorder by dragging.
class TemplateGridPage final : public QWidget {
    Q_OBJECT
public:
    TemplateGridPage(TemplateGridModel::Dependencies dependencies, TemplateGridModel::Mode mode,
                     std::shared_ptr<TemplateCategory> category, QWidget* parent = nullptr);
    ~TemplateGridPage() override;

    TemplateGridModel& model() { return *m_model; }
    LibraryGridView* grid() const { return m_grid; }
    // The templates in the order the grid shows them.
    const TemplateList& shown() const { return m_items; }

    // Escape: closes a card's overlay; false when there was none.
    bool escape() { return m_model->escape(); }
    // The keyboard arrives from the page before: on the first card, else on the empty state's
    // button, else on the first control.
    void takeKeyboard();

Q_SIGNALS:
    void openTemplate(const penwick::PersistentIdentifier& id);
    void createTemplate(const std::shared_ptr<penwick::TemplateCategory>& category);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // The grid, the empty state or the loading state.
    void showContent(QWidget* content);
    void refreshCards();
    void refreshHeader();
    void refreshSelectionBar();
    // At the pointer, or from the keyboard at `anchor`, a card's rectangle on screen.
    void showCardMenu(const std::shared_ptr<Template>& item,
                      std::optional<QRect> anchor = std::nullopt);
    QList<LibraryGridView::CardButton> overlayButtons() const;
    bool cardKey(int row, const QKeyEvent& key);
    void confirmDeleteSelected();
    void showMoveMenu(const std::vector<std::shared_ptr<TemplateCategory>>& destinations);
    TemplateCardLook lookOf(const Template& item, int row) const;
    std::shared_ptr<Template> itemAt(int row) const;

    std::unique_ptr<TemplateGridModel> m_model;
    TemplateList m_items;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_swatch = nullptr;
    PWSortButton* m_sort = nullptr;
    SelectionBar* m_selectionBar = nullptr;
    QWidget* m_content = nullptr;
    EmptyStateSlot* m_empty = nullptr;
    LibraryLoadingView* m_loading = nullptr;
    QString m_emptyKey;
    LibraryGridView* m_grid = nullptr;
    LibraryListModel* m_listModel = nullptr;
    QPointer<QWidget> m_dialog;
    // The overlay button the keyboard was on when the cards last changed.
    QString m_keyboardButton;
    bool m_rebuildPending = false;
    bool m_watchingPresses = false;
};

} // namespace penwick
