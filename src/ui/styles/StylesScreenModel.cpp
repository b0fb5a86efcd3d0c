#include "ui/styles/StylesScreenModel.h"

#include "model/StyleChannelConnection.h"
#include "platform/store/ModelContext.h"

#include <QSet>

#include <algorithm>

namespace penwick {

StylesScreenModel::StylesScreenModel(std::shared_ptr<StyleStore> store, QObject* parent)
    : QObject(parent), m_store(std::move(store)) {
    connect(m_store.get(), &StyleStore::stylesChanged, this, &StylesScreenModel::storeChanged);
    connect(m_store.get(), &StyleStore::searchTextChanged, this, &StylesScreenModel::changed);
    connect(&m_store->selection(), &SelectionManager::isActiveChanged, this,
            &StylesScreenModel::changed);
    connect(&m_store->selection(), &SelectionManager::selectedIDsChanged, this,
            &StylesScreenModel::changed);
    for (const auto& pill : channelPills()) {
        m_pillIds << pill.identifier;
    }
    syncSelectedChannel();
}

StylesScreenModel::~StylesScreenModel() = default;

void StylesScreenModel::storeChanged() {
    QStringList ids;
    for (const auto& pill : channelPills()) {
        ids << pill.identifier;
    }
    if (ids != m_pillIds) {
        m_pillIds = ids;
        syncSelectedChannel();
    }
    // A pending delete of a style that has gone has nothing left to confirm.
    if (m_styleToDelete) {
        const auto& styles = m_store->styles();
        if (std::find(styles.begin(), styles.end(), m_styleToDelete) == styles.end()) {
            m_styleToDelete.reset();
        }
    }
    Q_EMIT changed();
}

QString StylesScreenModel::sortLabel(Sort sort) {
    switch (sort) {
    case Sort::recentlyCreated:
        return tr("Recently Created");
    case Sort::mostUsed:
        return tr("Most Used");
    case Sort::alphabetical:
        return QStringLiteral("A \u2192 Z");
    }
    return {};
}

void StylesScreenModel::setSort(Sort sort) {
    if (m_sort != sort) {
        m_sort = sort;
        Q_EMIT changed();
    }
}

StyleList StylesScreenModel::filteredStyles() const {
    StyleList shown = m_store->styles();
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return StyleStore::creationOrderPrecedes(*a, *b);
    });
    if (m_sort == Sort::mostUsed) {
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
            return a->usageCount() > b->usageCount();
        });
    } else if (m_sort == Sort::alphabetical) {
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
            return a->name().compare(b->name(), Qt::CaseInsensitive) < 0;
        });
    }
    const QString& search = m_store->searchText();
    StyleList out;
    for (const auto& style : shown) {
        if (m_selectedChannel) {
            const auto connections = style->channelConnections();
            const bool inChannel =
                std::any_of(connections.begin(), connections.end(), [this](const auto& c) {
                    return c->channelIdentifier() == *m_selectedChannel;
                });
            if (!inChannel) {
                continue;
            }
        }
        if (!search.isEmpty() && !style->name().contains(search, Qt::CaseInsensitive)) {
            continue;
        }
        out.push_back(style);
    }
    return out;
}

std::vector<StyleChannelPill> StylesScreenModel::channelPills() const {
    std::vector<StyleChannelPill> pills;
    QSet<QString> seen;
    // The display order rather than the fetch order: styles created at the same instant (the
    // default ones) come back from a fetch in no fixed order, and the pills would change places.
    StyleList ordered = m_store->styles();
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return StyleStore::creationOrderPrecedes(*a, *b);
    });
    for (const auto& style : ordered) {
        for (const auto& connection : style->channelConnections()) {
            const QString id = connection->channelIdentifier();
            if (seen.contains(id)) {
                continue;
            }
            seen.insert(id);
            pills.push_back({id, connection->channelDisplayName()});
        }
    }
    return pills;
}

void StylesScreenModel::selectChannel(const QString& identifier) {
    if (m_selectedChannel == identifier) {
        return;
    }
    m_selectedChannel = identifier;
    Q_EMIT changed();
}

void StylesScreenModel::syncSelectedChannel() {
    const auto pills = channelPills();
    std::optional<QString> chosen = m_selectedChannel;
    if (pills.empty()) {
        chosen.reset();
    } else if (!chosen || std::none_of(pills.begin(), pills.end(), [&](const auto& pill) {
                   return pill.identifier == *chosen;
               })) {
        chosen = pills.front().identifier;
    }
    if (chosen != m_selectedChannel) {
        m_selectedChannel = chosen;
        Q_EMIT changed();
    }
}

StylesScreenModel::Content StylesScreenModel::content() const {
    if (m_store->styles().empty()) {
        return Content::emptyLibrary;
    }
    return filteredStyles().empty() ? Content::noMatches : Content::grid;
}

void StylesScreenModel::setSearchText(const QString& text) {
    m_store->setSearchText(text);
}

void StylesScreenModel::open(const std::shared_ptr<Style>& style) {
    if (style) {
        Q_EMIT openStyleRequested(style);
    }
}

void StylesScreenModel::duplicate(const std::shared_ptr<Style>& style) {
    if (style && !m_store->duplicate(style)) {
        m_failure = m_store->saveError().value_or(tr("The style could not be duplicated."));
        Q_EMIT changed();
    }
}

void StylesScreenModel::requestDelete(const std::shared_ptr<Style>& style) {
    m_styleToDelete = style;
    Q_EMIT changed();
}

QString StylesScreenModel::deleteTitle() {
    return tr("Delete Style");
}

QString StylesScreenModel::deleteMessage() const {
    if (!m_styleToDelete) {
        return {};
    }
    return tr("This will permanently delete \"%1\".").arg(m_styleToDelete->name());
}

void StylesScreenModel::cancelDelete() {
    if (m_styleToDelete) {
        m_styleToDelete.reset();
        Q_EMIT changed();
    }
}

void StylesScreenModel::confirmDelete() {
    const auto style = std::exchange(m_styleToDelete, nullptr);
    if (!style) {
        return;
    }
    if (m_store->deleteStyle(style) == StyleChange::notSaved) {
        m_failure = m_store->saveError().value_or(tr("The style could not be deleted."));
    }
    Q_EMIT changed();
}

void StylesScreenModel::enterSelectionMode() {
    m_store->selection().setIsActive(true);
}

void StylesScreenModel::exitSelectionMode() {
    m_store->selection().exitSelectionMode();
}

bool StylesScreenModel::isSelected(const std::shared_ptr<Style>& style) const {
    return style && m_store->selection().isSelected(style->persistentModelID());
}

void StylesScreenModel::cardClicked(const std::shared_ptr<Style>& style) {
    if (!style) {
        return;
    }
    if (isSelectionMode()) {
        m_store->selection().toggle(style->persistentModelID());
        return;
    }
    open(style);
}

IdentifierSet StylesScreenModel::visibleSelection() const {
    IdentifierSet out;
    const SelectionManager& selection = m_store->selection();
    for (const auto& style : filteredStyles()) {
        if (selection.isSelected(style->persistentModelID())) {
            out.insert(style->persistentModelID());
        }
    }
    return out;
}

bool StylesScreenModel::allSelected() const {
    const auto shown = filteredStyles();
    return !shown.empty() && visibleSelection().size() == qsizetype(shown.size());
}

void StylesScreenModel::selectAllVisible() {
    IdentifierSet ids;
    for (const auto& style : filteredStyles()) {
        ids.insert(style->persistentModelID());
    }
    m_store->selection().selectAll(ids);
}

void StylesScreenModel::deselectAll() {
    m_store->selection().deselectAll();
}

void StylesScreenModel::bulkDuplicate() {
    const IdentifierSet ids = visibleSelection();
    if (ids.isEmpty()) {
        return;
    }
    if (m_store->bulkDuplicateStyles(ids) == StyleChange::notSaved) {
        m_failure = m_store->saveError().value_or(tr("The styles could not be duplicated."));
    }
    exitSelectionMode();
    Q_EMIT changed();
}

void StylesScreenModel::requestBulkDelete() {
    if (visibleSelection().isEmpty() || m_bulkDeletePending) {
        return;
    }
    m_bulkDeletePending = true;
    Q_EMIT changed();
}

QString StylesScreenModel::bulkDeleteTitle() {
    return tr("Delete Styles");
}

QString StylesScreenModel::bulkDeleteMessage() const {
    const int count = selectedCount();
    return QStringLiteral("This will permanently delete %1 style%2.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString StylesScreenModel::bulkDeleteButtonLabel() const {
    return tr("Delete %1").arg(selectedCount());
}

void StylesScreenModel::cancelBulkDelete() {
    if (m_bulkDeletePending) {
        m_bulkDeletePending = false;
        Q_EMIT changed();
    }
}

void StylesScreenModel::confirmBulkDelete() {
    if (!std::exchange(m_bulkDeletePending, false)) {
        return;
    }
    const IdentifierSet ids = visibleSelection();
    if (!ids.isEmpty() && m_store->bulkDeleteStyles(ids) == StyleChange::notSaved) {
        m_failure = m_store->saveError().value_or(tr("The styles could not be deleted."));
    }
    exitSelectionMode();
    Q_EMIT changed();
}

bool StylesScreenModel::handleEscape() {
    if (!isSelectionMode()) {
        return false;
    }
    exitSelectionMode();
    return true;
}

void StylesScreenModel::clearFailure() {
    if (m_failure) {
        m_failure.reset();
        Q_EMIT changed();
    }
}

} // namespace penwick
