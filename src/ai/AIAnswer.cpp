#include "ai/AIAnswer.h"

namespace penwick::AIAnswer {

QStringList draftReplies(const QString& answer) {
    QStringList replies;
    for (const QString& piece : answer.split(kReplySeparator)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) {
            replies.append(trimmed);
        }
    }
    return replies;
}

} // namespace penwick::AIAnswer
