#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace penwick {

// One template that retrieval found for a message to answer.
struct ReplyCandidate {
    QUuid stableId;
    QString title;
    // Plain text.
    QString body;
    // RTF (or its image-carrying form), when the template has one.
    std::optional<QByteArray> richBody;
    std::optional<QString> sourceLanguage;

    bool operator==(const ReplyCandidate&) const = default;
};

// What retrieval found: the candidates best first, the language most of them are written in, and
// the best similarity seen.
struct ReplyCandidates {
    QList<ReplyCandidate> candidates;
    std::optional<QString> languageCode;
    double confidence = 0;

    bool operator==(const ReplyCandidates&) const = default;

    // No candidates, no language, confidence 0.
    static ReplyCandidates empty() { return {}; }
};

} // namespace penwick
