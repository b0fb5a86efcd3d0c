#pragma once

#include "ai/AIFeature.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace penwick {

// What came back for one request. Lives in memory only.
struct AIResponse {
    // The `id` of the request it answers.
    QUuid requestID;
    AIFeature feature = AIFeature::summarize;
    // The generated text exactly as the backend returned it; the service never returns an
    // empty one.
    QString text;
    // Token counts as the backend reported them, 0 when it reported none.
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    // When the service received the answer (wall clock).
    QDateTime completedAt;

    friend bool operator==(const AIResponse&, const AIResponse&) = default;
};

} // namespace penwick
