#include "templates/SelectionManager.h"

namespace penwick {

SelectionManager::SelectionManager(QObject* parent) : QObject(parent) {}

void SelectionManager::selectAll(const IdentifierSet& ids) {
    m_selectedIDs = ids;
}

void SelectionManager::toggle(const PersistentIdentifier& id) {
    IdentifierSet next = m_selectedIDs.value();
    if (!next.remove(id)) {
        next.insert(id);
    }
    m_selectedIDs = next;
}

void SelectionManager::deselectAll() {
    if (m_selectedIDs.value().isEmpty()) {
        m_selectedIDs.notify();
    } else {
        m_selectedIDs = IdentifierSet();
    }
}

void SelectionManager::exitSelectionMode() {
    m_isActive = false;
    deselectAll();
}

} // namespace penwick
