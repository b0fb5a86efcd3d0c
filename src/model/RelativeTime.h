#pragma once

#include <QDateTime>
#include <QString>

namespace penwick {

// The short age of `date` as template cards show it: "Just now", "5m ago", "3h ago", "2d ago",
// "4w ago". Future dates read "Just now".
QString relativeTimeText(const QDateTime& date, const QDateTime& now);

} // namespace penwick
