#pragma once

#include "ai/AIFeature.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>

namespace penwick {

// The input texts of one request, by the prompt template's variable names.
using AIInputs = QMap<QString, QString>;

// One request as the AI service sent it. Lives in memory only.
struct AIRequest {
    QUuid id;
    AIFeature feature = AIFeature::summarize;
    // As the caller passed them.
    AIInputs inputs;
    // The prompt template the request was sent with.
    QString templateID;
    // When the service built the request (wall clock).
    QDateTime createdAt;

    friend bool operator==(const AIRequest&, const AIRequest&) = default;
};

} // namespace penwick
