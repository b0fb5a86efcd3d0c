#pragma once

#include "foundation/Error.h"

#include <QString>

#include <memory>

namespace penwick {

class ModelContext;
class Style;

// Why a style could not take one more channel, with the sentence the styles screens show.
class StyleStoreError : public Error {
public:
    enum Code { bindingCapReachedCode = 1 };

    // "This style is already connected to <limit> apps. Remove an existing connection to add a
    // new one."
    static StyleStoreError bindingCapReached(int limit);
    int limit() const { return m_limit; }

private:
    StyleStoreError(int code, QString message, int limit);
    int m_limit = 0;
};

// The one place where a style is bound to a channel (an application id, or "web." and a lower-
// cased host). A style is bound to a channel at most once and to at most MaxConnections channels;
// each new binding is numbered after every other binding of the same channel, across styles.
// Inserts into the context and never saves: saving is the caller's. Main thread only.
namespace StyleChannelBinder {

inline constexpr int MaxConnections = 5;

// True when a connection was made, false when the style already had the channel (also when it
// is full). Throws StyleStoreError::bindingCapReached, changing nothing, when a new connection
// would exceed MaxConnections. Identifiers are compared exactly.
bool addIfMissing(const std::shared_ptr<Style>& style, const QString& channelIdentifier,
                  const QString& displayName, ModelContext& context);

// One more than the largest sortOrder of the channel's connections over all styles; 0 when it
// has none or they cannot be read.
qint64 nextSortOrder(const QString& channelIdentifier, ModelContext& context);

} // namespace StyleChannelBinder

} // namespace penwick
