#pragma once

#include "platform/store/PersistentIdentifier.h"

#include <QObject>
#include <QProperty>
#include <QSet>

namespace penwick {

using IdentifierSet = QSet<PersistentIdentifier>;

// The multi-selection of a library screen: whether the screen is in selection mode and which
// records (by persistent identifier) are ticked. The two are independent: ticking does not switch
// selection mode on, and switching it on or off through isActive keeps the ticks; only
// exitSelectionMode() touches both. Main thread only.
class SelectionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY isActiveChanged BINDABLE
                   bindableIsActive)
    Q_PROPERTY(penwick::IdentifierSet selectedIDs READ selectedIDs WRITE setSelectedIDs NOTIFY
                   selectedIDsChanged BINDABLE bindableSelectedIDs)
public:
    explicit SelectionManager(QObject* parent = nullptr);

    bool isActive() const { return m_isActive; }
    void setIsActive(bool value) { m_isActive = value; }
    QBindable<bool> bindableIsActive() { return &m_isActive; }
    const IdentifierSet& selectedIDs() const { return m_selectedIDs.value(); }
    void setSelectedIDs(const IdentifierSet& value) { m_selectedIDs = value; }
    QBindable<IdentifierSet> bindableSelectedIDs() { return &m_selectedIDs; }
    bool isSelected(const PersistentIdentifier& id) const { return selectedIDs().contains(id); }

    // Replaces the selection with `ids`; observers hear of it only when that changes it.
    void selectAll(const IdentifierSet& ids);
    // Removes `id` when selected, adds it otherwise.
    void toggle(const PersistentIdentifier& id);
    // Empties the selection and stays in selection mode. Observers always hear of it.
    void deselectAll();
    // Leaves selection mode, then empties the selection; observers of the selection always hear
    // of it, those of isActive only when it was on.
    void exitSelectionMode();

Q_SIGNALS:
    void isActiveChanged();
    void selectedIDsChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SelectionManager, bool, m_isActive, false,
                                         &SelectionManager::isActiveChanged)
    Q_OBJECT_BINDABLE_PROPERTY(SelectionManager, IdentifierSet, m_selectedIDs,
                               &SelectionManager::selectedIDsChanged)
};

} // namespace penwick
