#include "ai/StyleStableIdBackfill.h"

#include "ai/NLContextualEmbeddingProvider.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "model/Style.h"
#include "model/StyleEmbedding.h"
#include "platform/store/ModelContext.h"

namespace penwick::StyleStableIdBackfill {

namespace {

bool hasRun(const UserDefaults& defaults, const QString& key) {
    return defaults.value(key).has_value() && UserDefaults::readAsBoolean(*defaults.value(key));
}

} // namespace

void run(ModelContext& context, UserDefaults& defaults) {
    if (hasRun(defaults, backfillRanKey())) {
        return;
    }
    try {
        const auto styles = context.fetch<Style>();
        for (const auto& style : styles) {
            // An equal write is not saved, so the id is written through a change and back.
            const QUuid id = style->stableId();
            style->setStableId(QUuid());
            style->setStableId(id);
        }
        context.save();
        defaults.setValue(backfillRanKey(), true);
        Log::info(Log::Category::ai, QStringLiteral("StyleStableIdBackfill complete"),
                  {{QStringLiteral("count"), QString::number(styles.size())}});
    } catch (const std::exception& error) {
        Log::error(Log::Category::ai, QStringLiteral("StyleStableIdBackfill failed"),
                   LogError(error), {{QStringLiteral("error"), embeddingErrorDescription(error)}});
    }
}

void resetEmbeddings(ModelContext& context, UserDefaults& defaults) {
    if (hasRun(defaults, embeddingResetRanKey())) {
        return;
    }
    try {
        const auto rows = context.fetch<StyleEmbedding>();
        for (const auto& row : rows) {
            context.remove(row);
        }
        context.save();
        defaults.setValue(embeddingResetRanKey(), true);
        Log::info(Log::Category::ai,
                  QStringLiteral("StyleStableIdBackfill cleared stale StyleEmbedding rows"),
                  {{QStringLiteral("count"), QString::number(rows.size())}});
    } catch (const std::exception& error) {
        Log::error(Log::Category::ai,
                   QStringLiteral("StyleStableIdBackfill embedding reset failed"), LogError(error),
                   {{QStringLiteral("error"), embeddingErrorDescription(error)}});
    }
}

} // namespace penwick::StyleStableIdBackfill
