#pragma once

#include "platform/store/PersistentIdentifier.h"
#include "styles/StyleStore.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// One channel pill of the styles screen's header: the channel's identifier and display name.
struct StyleChannelPill {
    QString identifier;
    QString displayName;
    friend bool operator==(const StyleChannelPill&, const StyleChannelPill&) = default;
};

// The styles library screen's behaviour over one workspace's StyleStore: which styles the grid
// shows (in the chosen order, restricted to the chosen channel and the search), the channel pills
// and the rule that keeps exactly one in force while any exists, the card menu's Duplicate and
// the single-delete confirmation, and selection mode with its bulk Duplicate and Delete. The
// styles, the search text and the selection live in the store; this keeps only the chosen
// channel and order and the pending deletes. Bulk actions, counts and "all selected" concern the
// selected styles the grid shows: a ticked style that the search or the channel hides is never
// duplicated or deleted unseen. Main thread only.
class StylesScreenModel final : public QObject {
    Q_OBJECT
public:
    explicit StylesScreenModel(std::shared_ptr<StyleStore> store, QObject* parent = nullptr);
    ~StylesScreenModel() override;

    StyleStore& store() const { return *m_store; }
    const std::shared_ptr<StyleStore>& sharedStore() const { return m_store; }

    enum class Sort { recentlyCreated, mostUsed, alphabetical };
    static QString sortLabel(Sort sort);
    Sort sort() const { return m_sort; }
    void setSort(Sort sort);

    // The styles the grid shows, in display order: newest first (equal times by name), most used
    // first (then newest first), or by name regardless of case (then newest first).
    StyleList filteredStyles() const;
    // One pill per channel met in display order (newest style first, equal times by name); the
    // first connection met names it.
    std::vector<StyleChannelPill> channelPills() const;
    const std::optional<QString>& selectedChannel() const { return m_selectedChannel; }
    void selectChannel(const QString& identifier);
    // Keeps the chosen channel among the pills: the first pill when it is none or gone.
    void syncSelectedChannel();

    // What the content area shows.
    enum class Content { grid, emptyLibrary, noMatches };
    Content content() const;

    void setSearchText(const QString& text);
    const QString& searchText() const { return m_store->searchText(); }

    // Card actions.
    void open(const std::shared_ptr<Style>& style);
    void duplicate(const std::shared_ptr<Style>& style);
    void requestDelete(const std::shared_ptr<Style>& style);
    const std::shared_ptr<Style>& styleToDelete() const { return m_styleToDelete; }
    // "Delete Style" and the message naming the pending style.
    static QString deleteTitle();
    QString deleteMessage() const;
    void cancelDelete();
    // Deletes the pending style. A failed save keeps the style listed and is reported through
    // failure() instead of being passed over.
    void confirmDelete();
    const std::optional<QString>& failure() const { return m_failure; }
    void clearFailure();

    void createStyle() { Q_EMIT createStyleRequested(); }

    // Selection mode.
    bool isSelectionMode() const { return m_store->selection().isActive(); }
    void enterSelectionMode();
    void exitSelectionMode();
    bool isSelected(const std::shared_ptr<Style>& style) const;
    // A click on a card: ticks or unticks it in selection mode, else opens it.
    void cardClicked(const std::shared_ptr<Style>& style);
    // The shown styles that are ticked.
    IdentifierSet visibleSelection() const;
    int selectedCount() const { return int(visibleSelection().size()); }
    // At least one style shows and every shown one is ticked.
    bool allSelected() const;
    void selectAllVisible();
    void deselectAll();
    void bulkDuplicate();
    void requestBulkDelete();
    bool showsBulkDeleteConfirmation() const { return m_bulkDeletePending; }
    static QString bulkDeleteTitle();
    QString bulkDeleteMessage() const;
    QString bulkDeleteButtonLabel() const;
    void cancelBulkDelete();
    // Deletes the ticked shown styles and leaves selection mode; a failed save is reported.
    void confirmBulkDelete();
    // Escape: leaves selection mode; false when it was off.
    bool handleEscape();

Q_SIGNALS:
    // The list, the filter, the pending delete or the failure changed.
    void changed();
    void openStyleRequested(const std::shared_ptr<penwick::Style>& style);
    void createStyleRequested();

private:
    void storeChanged();

    std::shared_ptr<StyleStore> m_store;
    std::optional<QString> m_selectedChannel;
    std::shared_ptr<Style> m_styleToDelete;
    Sort m_sort = Sort::recentlyCreated;
    bool m_bulkDeletePending = false;
    std::optional<QString> m_failure;
    QStringList m_pillIds;
};

} // namespace penwick
