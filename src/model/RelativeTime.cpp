#include "model/RelativeTime.h"

namespace penwick {

QString relativeTimeText(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    const qint64 minutes = seconds / 60;
    if (minutes < 1) {
        return QStringLiteral("Just now");
    }
    if (minutes <= 59) {
        return QString::number(minutes) + QStringLiteral("m ago");
    }
    const qint64 hours = seconds / 3600;
    if (hours <= 23) {
        return QString::number(hours) + QStringLiteral("h ago");
    }
    const qint64 days = seconds / 86400;
    if (days < 7) {
        return QString::number(days) + QStringLiteral("d ago");
    }
    return QString::number(seconds / 604800) + QStringLiteral("w ago");
}

} // namespace penwick
