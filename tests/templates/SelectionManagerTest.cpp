// The multi-selection of the library screens.

#include "templates/SelectionManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace penwick;

namespace {

PersistentIdentifier id(qint64 row) {
    static const int entity = 0;
    return {reinterpret_cast<const EntityDescription*>(&entity), row};
}

TEST(SelectionManagerTest, ToggleAndSelectAllNotifyAsTheSelectionChanges) {
    SelectionManager selection;
    EXPECT_FALSE(selection.isActive());
    EXPECT_TRUE(selection.selectedIDs().isEmpty());
    QSignalSpy changes(&selection, &SelectionManager::selectedIDsChanged);

    selection.toggle(id(1));
    selection.toggle(id(1));
    EXPECT_TRUE(selection.selectedIDs().isEmpty());
    EXPECT_EQ(changes.count(), 2);
    // Ticking does not switch selection mode on.
    EXPECT_FALSE(selection.isActive());

    selection.toggle(id(5));
    changes.clear();
    selection.selectAll({id(1), id(2)});
    EXPECT_EQ(selection.selectedIDs(), (IdentifierSet{id(1), id(2)}));
    EXPECT_EQ(changes.count(), 1);
    selection.selectAll({id(2), id(1)});
    EXPECT_EQ(changes.count(), 1);
}

TEST(SelectionManagerTest, ModeAndSelectionAreIndependentUntilExit) {
    SelectionManager selection;
    QSignalSpy activeChanges(&selection, &SelectionManager::isActiveChanged);
    QSignalSpy changes(&selection, &SelectionManager::selectedIDsChanged);

    selection.setIsActive(true);
    EXPECT_TRUE(selection.selectedIDs().isEmpty());
    selection.selectAll({id(3)});
    selection.setIsActive(false);
    EXPECT_EQ(selection.selectedIDs(), IdentifierSet{id(3)});

    selection.setIsActive(true);
    changes.clear();
    selection.deselectAll();
    EXPECT_TRUE(selection.isActive());
    EXPECT_TRUE(selection.selectedIDs().isEmpty());
    selection.deselectAll(); // already empty: still heard
    EXPECT_EQ(changes.count(), 2);

    activeChanges.clear();
    changes.clear();
    selection.exitSelectionMode();
    EXPECT_FALSE(selection.isActive());
    EXPECT_EQ(activeChanges.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    // Inactive and empty: the selection's observers hear of it, those of the mode do not.
    selection.exitSelectionMode();
    EXPECT_EQ(activeChanges.count(), 1);
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
