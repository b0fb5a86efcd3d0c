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

StyleList StylesScreenModel::filteredStyles() const {
    StyleList shown = m_store->styles();
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return StyleStore::creationOrderPrecedes(*a, *b);
    });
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

void StylesScreenModel::clearFailure() {
    if (m_failure) {
        m_failure.reset();
        Q_EMIT changed();
    }
}

} // namespace penwick
