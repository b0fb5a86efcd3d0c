#include "settings/DailyActivityTracker.h"

#include "logging/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace penwick {

namespace {

QString storageKey() {
    return QString::fromLatin1(DailyActivityTracker::kStorageKey);
}

// Integral JSON numbers that fit a qint64 only: a count written as 2.5, "2" or 1e300 is not a
// record of ours.
std::optional<qint64> integerMember(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double d = value.toDouble();
    // Beyond what a qint64 holds, the conversion itself would be undefined.
    if (!(d >= -0x1p63 && d < 0x1p63)) {
        return std::nullopt;
    }
    const auto n = static_cast<qint64>(d);
    if (static_cast<double>(n) != d) {
        return std::nullopt;
    }
    return n;
}

} // namespace

DailyActivityTracker::DailyActivityTracker(UserDefaults& defaults, const Clock& clock,
                                           QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock) {
    load();
    Log::debug(Log::Category::infoBar, QStringLiteral("DailyActivityTracker initialized"),
               {{QStringLiteral("templatesUsed"), QString::number(m_templatesUsedToday)},
                {QStringLiteral("edits"), QString::number(m_editsToday)}});
}

QString DailyActivityTracker::dayString(const QDateTime& when) {
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString DailyActivityTracker::today() const {
    return dayString(m_clock.currentDateTime());
}

void DailyActivityTracker::load() {
    const auto data = m_defaults.dataValue(storageKey());
    if (!data) {
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    if (!doc.isObject()) {
        return;
    }
    const QJsonObject record = doc.object();
    const QJsonValue date = record.value(QLatin1String("dateString"));
    const auto used = integerMember(record, "templatesUsed");
    const auto edits = integerMember(record, "edits");
    if (!date.isString() || !used || !edits) {
        return;
    }
    m_lastDateString = date.toString();
    if (date.toString() == today()) {
        m_templatesUsedToday = *used;
        m_editsToday = *edits;
    } else {
        m_templatesUsedToday = 0;
        m_editsToday = 0;
    }
}

void DailyActivityTracker::rollOverIfNewDay() {
    const QString now = today();
    if (now == m_lastDateString.value()) {
        return;
    }
    Log::info(
        Log::Category::infoBar, QStringLiteral("Day changed — resetting daily activity counters"),
        {{QStringLiteral("previous"), m_lastDateString.value()}, {QStringLiteral("today"), now}});
    m_templatesUsedToday = 0;
    m_editsToday = 0;
    m_lastDateString = now;
}

void DailyActivityTracker::recordTemplateUse() {
    rollOverIfNewDay();
    m_templatesUsedToday = m_templatesUsedToday + 1;
    save();
    Log::debug(Log::Category::infoBar, QStringLiteral("Template use recorded"),
               {{QStringLiteral("total"), QString::number(m_templatesUsedToday)}});
}

void DailyActivityTracker::recordEdit() {
    rollOverIfNewDay();
    m_editsToday = m_editsToday + 1;
    save();
    Log::debug(Log::Category::infoBar, QStringLiteral("Edit recorded"),
               {{QStringLiteral("total"), QString::number(m_editsToday)}});
}

void DailyActivityTracker::save() {
    m_lastDateString = today();
    const QJsonObject record{
        {QStringLiteral("dateString"), m_lastDateString.value()},
        {QStringLiteral("templatesUsed"), m_templatesUsedToday.value()},
        {QStringLiteral("edits"), m_editsToday.value()},
    };
    m_defaults.setValue(storageKey(), QJsonDocument(record).toJson(QJsonDocument::Compact));
}

} // namespace penwick
