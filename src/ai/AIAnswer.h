#pragma once

#include <QString>
#include <QStringList>

namespace penwick::AIAnswer {

// The separator the draftReply template puts between the reply in the customer's language and
// the same reply in a second language.
inline const QString kReplySeparator = QStringLiteral("===REPLY-2===");

// The replies of a draftReply answer: the text split on the separator, each piece trimmed of
// white space and line breaks, blank pieces dropped, in order.
QStringList draftReplies(const QString& answer);

} // namespace penwick::AIAnswer
