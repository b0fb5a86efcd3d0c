#include "styles/StyleChannelBinder.h"

#include "logging/Log.h"
#include "model/Style.h"
#include "model/StyleChannelConnection.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"

#include <algorithm>

namespace penwick {

StyleStoreError::StyleStoreError(int code, QString message, int limit)
    : Error(QStringLiteral("penwick.styles"), code, std::move(message)), m_limit(limit) {}

StyleStoreError StyleStoreError::bindingCapReached(int limit) {
    return StyleStoreError(bindingCapReachedCode,
                           QStringLiteral("This style is already connected to %1 apps. Remove an "
                                          "existing connection to add a new one.")
                               .arg(limit),
                           limit);
}

namespace StyleChannelBinder {

bool addIfMissing(const std::shared_ptr<Style>& style, const QString& channelIdentifier,
                  const QString& displayName, ModelContext& context) {
    Log::debug(Log::Category::app, QStringLiteral("StyleChannelBinder.addIfMissing"),
               {{QStringLiteral("channelIdentifier"), channelIdentifier},
                {QStringLiteral("styleName"), style->name()}});
    const auto connections = style->channelConnections();
    // A full style asked for a channel it already has answers false rather than throwing.
    for (const auto& connection : connections) {
        if (connection->channelIdentifier() == channelIdentifier) {
            return false;
        }
    }
    if (connections.size() >= std::size_t(MaxConnections)) {
        throw StyleStoreError::bindingCapReached(MaxConnections);
    }
    const qint64 order = nextSortOrder(channelIdentifier, context);
    context.insert(StyleChannelConnection::create(style, channelIdentifier, displayName, order));
    return true;
}

qint64 nextSortOrder(const QString& channelIdentifier, ModelContext& context) {
    std::vector<std::shared_ptr<StyleChannelConnection>> existing;
    try {
        existing = context.fetch<StyleChannelConnection>(FetchDescriptor().where(
            Predicate::equal(QStringLiteral("channelIdentifier"), channelIdentifier)));
    } catch (const StoreError& error) {
        Log::error(Log::Category::app, QStringLiteral("nextSortOrder fetch failed"), error,
                   {{QStringLiteral("channelIdentifier"), channelIdentifier},
                    {QStringLiteral("error"), error.detail()}});
        return 0;
    }
    if (existing.empty()) {
        return 0;
    }
    qint64 largest = existing.front()->sortOrder();
    for (const auto& connection : existing) {
        largest = std::max(largest, connection->sortOrder());
    }
    return largest + 1;
}

} // namespace StyleChannelBinder

} // namespace penwick
