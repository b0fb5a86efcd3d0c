#pragma once

#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "templates/TemplateStore.h"
#include "ui/templates/LibraryActions.h"
#include "ui/templates/ReorderDrag.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class UserDefaults;

// A yes/no question before something is deleted.
struct DeleteConfirmation {
    QString title;
    QString message;
    QString confirmLabel;
};

// What an empty grid shows instead.
struct EmptyStateText {
    QString headline;
    QString message;
    // Empty: no call to action.
    QString ctaLabel;
};

// Texts and named actions of one template card for assistive technologies.
namespace TemplateCardText {
QString accessibleLabel(const Template& item, bool selectionMode, bool selected,
                        const QString& collectionName);
QString accessibleHint(bool selectionMode, bool selected);
// The one named action: "Add to Favorites" / "Remove from Favorites" outside selection mode,
// "Select" / "Deselect" in it.
QString actionName(bool selectionMode, bool selected, bool pinned);
// "Used 3 · 2d ago".
QString usageLine(const Template& item, const QDateTime& now);
QString identifier(const Template& item);
} // namespace TemplateCardText

// The template grid of the favourites or of one open collection, with its header, selection
// bar, delete confirmation, the cards' action overlay and (in a collection) drag reordering.
//
// The list the grid shows: the favourites are the store's pinned templates in the sort mode's
// order; a collection shows the store's templates of it narrowed further by the search text
// trimmed of white space. It is asked of the store once after each change the store announces
// and kept until the next, so the grid, its header, its empty state and its selection bar read
// one answer. Selecting all and every bulk action (delete included) take only the selected
// templates the grid shows.
//
// The card overlay: a click opens one card's Edit/Copy overlay and announces it, so every other
// grid closes its own ("PWFolderTemplateCard.overlayActivated"); a second click, Escape, a
// click elsewhere, a right-click, a change of selection mode or leaving the card for 2.5 s
// closes it; Copy shows "Copied" and closes the overlay 1.5 s later. Main thread only.
class TemplateGridModel final : public QObject {
    Q_OBJECT
public:
    enum class Mode { favorites, collection };

    static constexpr const char* kOverlayActivated = "PWFolderTemplateCard.overlayActivated";
    static constexpr std::chrono::milliseconds overlayLeaveDelay{2500};
    static constexpr std::chrono::milliseconds copiedDelay{1500};

    struct Dependencies {
        TemplateStore& store;
        Scheduler& scheduler;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        // Writes the template to the clipboard; throws penwick::Error when it cannot.
        std::function<void(const Template&)> copyToClipboard;
        // Wall-clock time for the usage line; the system clock when absent.
        std::function<QDateTime()> now;
    };

    // A collection grid shows `category`; the favourites pass none.
    TemplateGridModel(Dependencies dependencies, Mode mode,
                      std::shared_ptr<TemplateCategory> category, QObject* parent = nullptr);
    ~TemplateGridModel() override;

    Mode mode() const { return m_mode; }
    const std::shared_ptr<TemplateCategory>& category() const { return m_category; }
    TemplateStore& store() const { return m_d.store; }

    // ---- Lists ---------------------------------------------------------------------------------

    // While the store has not read its templates yet: the grid shows that it is loading, and
    // reads no list.
    bool isLoading() const { return !m_d.store.listsComputed(); }
    // What the grid shows.
    TemplateList visibleTemplates() const;
    IdentifierSet visibleIds() const;
    // How many times the grid has asked the store for its list.
    quint64 storeReads() const { return m_storeReads; }

    // ---- Header --------------------------------------------------------------------------------

    QString title() const;
    // The favourites' count, or every template of the collection whatever the search.
    qint64 headerCount() const;
    // "Favorite Templates, 3 templates" for the favourites ("Favorite Templates" while loading);
    // empty for a collection.
    QString titleAccessibleLabel() const;
    QString headerColorHex() const;
    QString sortLabel() const;
    // Whether the store lists nothing for this grid (not: the search text narrowed everything out).
    bool showsEmptyState() const { return lists().empty(); }
    EmptyStateText emptyState() const;

    // ---- Intents -------------------------------------------------------------------------------

    void back();
    void chooseSortMode(TemplateSortMode mode);
    void chooseFilterAll();
    void enterSelectionMode();
    void edit(const std::shared_ptr<Template>& item);
    void create();

    // ---- Selection -----------------------------------------------------------------------------

    bool isSelectionMode() const { return m_d.store.selection().isActive(); }
    bool isSelected(const Template& item) const;
    void toggleSelection(const Template& item);
    // The selected templates the grid shows.
    IdentifierSet selectedVisibleIds() const;
    int selectedCount() const { return int(selectedVisibleIds().size()); }
    bool allSelected() const;
    void selectAll();
    void deselectAll();
    void done();
    std::vector<SelectionActionItem> selectionActions();
    TemplateSelectionActions actionsBuilder();

    bool isDeleteConfirmationShown() const { return m_deleteConfirmationShown; }
    DeleteConfirmation deleteSelectedConfirmation() const;
    void confirmDeleteSelected();
    void cancelDeleteSelected();

    // ---- Cards ---------------------------------------------------------------------------------

    std::optional<PersistentIdentifier> overlayId() const { return m_overlay; }
    bool isOverlayOpen(const Template& item) const;
    bool isCopied(const Template& item) const;
    std::optional<PersistentIdentifier> hoveredId() const { return m_hovered; }
    // A click on the card.
    void activate(const std::shared_ptr<Template>& item);
    // The overlay's button the keyboard is on, while the overlay of a card opened from the
    // keyboard shows its buttons.
    enum class OverlayButton { edit, copy };
    std::optional<OverlayButton> overlayButton() const { return m_overlayButton; }
    // Return or Space on the card: as a click, except that an overlay it opens has the keyboard
    // on Edit, and on an open overlay with the keyboard on a button it presses that button.
    void activateFromKeyboard(const std::shared_ptr<Template>& item);
    // Left and Right between Edit and Copy; false when the keyboard is on no overlay button.
    bool moveOverlayButton(int steps);
    void dismissOverlay();
    void hoverChanged(const std::shared_ptr<Template>& item, bool inside);
    void copy(const std::shared_ptr<Template>& item);
    void toggleFavorite(const std::shared_ptr<Template>& item);
    void duplicate(const std::shared_ptr<Template>& item);
    // The card's own delete asks first; a confirmed one deletes that template.
    static DeleteConfirmation deleteTemplateConfirmation(const Template& item);
    void deleteTemplate(const std::shared_ptr<Template>& item);
    // Escape: closes the overlay when one is open (true), else passes it on (false).
    bool escape();

    // ---- Drag reordering (collections only, outside selection mode) ----------------------------

    bool canDrag() const { return m_mode == Mode::collection && !isSelectionMode(); }
    ReorderDrag<Template>& drag() { return m_drag; }
    const ReorderDrag<Template>& drag() const { return m_drag; }

Q_SIGNALS:
    // Anything the grid shows changed.
    void changed();
    // The card overlay, hover or copied state changed (no list change).
    void cardsChanged();
    void openTemplate(const penwick::PersistentIdentifier& id);
    void createTemplate(const std::shared_ptr<penwick::TemplateCategory>& category);
    void deleteConfirmationChanged();
    // The move action wants a destination picked.
    void moveRequested(const std::vector<std::shared_ptr<penwick::TemplateCategory>>& destinations);

private:
    // The templates shown: the store's list now, asked once after each change.
    const TemplateList& lists() const;
    void setOverlay(std::optional<PersistentIdentifier> id, bool copied);
    void startLeaveTimer();
    void cancelLeaveTimer();

    Dependencies m_d;
    const Mode m_mode;
    const std::shared_ptr<TemplateCategory> m_category;
    ReorderDrag<Template> m_drag;
    mutable std::optional<TemplateList> m_lists;
    mutable quint64 m_storeReads = 0;
    std::optional<PersistentIdentifier> m_overlay;
    bool m_copied = false;
    std::optional<OverlayButton> m_overlayButton;
    std::optional<PersistentIdentifier> m_hovered;
    TimerId m_leaveTimer = 0;
    TimerId m_copiedTimer = 0;
    bool m_deleteConfirmationShown = false;
    bool m_lastSelectionMode = false;
    ObserverHandle m_overlayObserver;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace penwick
