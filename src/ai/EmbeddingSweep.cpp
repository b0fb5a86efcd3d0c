#include "ai/EmbeddingSweep.h"

#include "ai/NLContextualEmbeddingProvider.h"
#include "foundation/Error.h"

namespace penwick::EmbeddingSweep {

QString orgIdText(const std::optional<QString>& orgId) {
    return orgId.value_or(QStringLiteral("personal"));
}

Log::Metadata errorMetadata(const std::exception& error, Log::Metadata metadata) {
    metadata.insert(QStringLiteral("error"), embeddingErrorDescription(error));
    return metadata;
}

bool runSteps(const QString& failure, const std::function<void()>& steps) {
    try {
        steps();
        return true;
    } catch (const CancelledError&) {
        return false;
    } catch (const std::exception& error) {
        Log::error(kAi, failure, LogError(error), errorMetadata(error));
        return false;
    }
}

} // namespace penwick::EmbeddingSweep
