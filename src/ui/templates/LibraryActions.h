#pragma once

#include "platform/store/PersistentIdentifier.h"
#include "templates/SelectionManager.h"
#include "templates/TemplateSortMode.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace penwick {

class TemplateCategory;
class TemplateStore;
class UserDefaults;

// One bulk action of a selection bar, as the view-models describe it; the view turns each into
// a button of the kit's selection toolbar.
struct SelectionActionItem {
    QString label;
    // A system symbol name.
    QString icon;
    bool isDestructive = false;
    bool isEnabled = true;
    std::function<void()> handler;
};

// The sort and filter menus of the library's headers.
namespace LibraryMenus {
// The store takes `mode` (telling its observers only of a change) and the preference is written
// every time, also when the mode was already current.
void chooseSortMode(TemplateStore& store, UserDefaults& defaults, TemplateSortMode mode);
// The filter has one value; choosing it writes the preference and changes nothing else.
void chooseFilterAll(UserDefaults& defaults);
} // namespace LibraryMenus

// The bulk actions on the selected templates of the favourites or of one collection.
//
// `selected` gives the templates the actions work on when they run: the selected templates that
// the calling view shows, so a template hidden by the search is never favourited, moved, copied
// or deleted behind the user's back. "Favorite" is offered when one of them is not a favourite,
// "Unfavorite" when one is, "Move" when there is a collection other than `currentCategory` (any
// collection in the favourites); "Duplicate" and "Delete" always. Delete only calls
// `onDeleteRequested` (when something is selected): the view confirms and deletes. The others
// end selection mode after the store has acted; "Move" calls `onMoveRequested` with the
// destinations, and moveSelection() does the move once one is picked.
struct TemplateSelectionActions {
    TemplateStore& store;
    std::shared_ptr<TemplateCategory> currentCategory;
    std::function<IdentifierSet()> selected;
    std::function<void()> onDeleteRequested;
    std::function<void(std::vector<std::shared_ptr<TemplateCategory>>)> onMoveRequested;

    std::vector<SelectionActionItem> build() const;
    // The collections the selection can move to: every collection but the current one, in order.
    std::vector<std::shared_ptr<TemplateCategory>> destinations() const;
    void moveSelection(const std::shared_ptr<TemplateCategory>& destination) const;
};

} // namespace penwick
