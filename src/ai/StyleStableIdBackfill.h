#pragma once

#include <QString>

namespace penwick {

class ModelContext;
class UserDefaults;

// Two one-shot migrations of the stored styles, run when the embedding indexers are configured
// after a sign-in. Each runs until it has saved once, marked by its flag; sign-out removes both
// flags (userScopedKeys()), so each runs again after the next sign-in. Neither throws: failures
// are logged and the flag stays unset, so the migration is tried again next time.
namespace StyleStableIdBackfill {

inline QString backfillRanKey() {
    return QStringLiteral("styleStableIdBackfillRanV1");
}
inline QString embeddingResetRanKey() {
    return QStringLiteral("styleEmbeddingResetRanV1");
}

// Writes every style's stable id into the store, in every workspace. A style restored from a row
// without a stored id would otherwise read a new random id each time it is loaded, and its
// embedding row would never be found again.
void run(ModelContext& context, UserDefaults& defaults);

// Deletes every stored style embedding row of every workspace, so the style indexer recomputes
// them all.
void resetEmbeddings(ModelContext& context, UserDefaults& defaults);

} // namespace StyleStableIdBackfill

} // namespace penwick
