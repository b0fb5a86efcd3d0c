#pragma once

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"

#include <QObject>
#include <QProperty>
#include <QString>

namespace penwick {

// Today's count of template uses and saved template edits. The counts survive relaunches within
// one local calendar day and start again from zero on a new day; the reset is lazy, at the next
// recorded event or launch, so across midnight the counters keep showing yesterday until then.
class DailyActivityTracker : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 templatesUsedToday READ templatesUsedToday NOTIFY templatesUsedTodayChanged
                   BINDABLE bindableTemplatesUsedToday)
    Q_PROPERTY(
        qint64 editsToday READ editsToday NOTIFY editsTodayChanged BINDABLE bindableEditsToday)
    Q_PROPERTY(QString lastDateString READ lastDateString NOTIFY lastDateStringChanged BINDABLE
                   bindableLastDateString)
public:
    static constexpr const char* kStorageKey = "com.vantu.penwick.dailyActivity";

    explicit DailyActivityTracker(UserDefaults& defaults, const Clock& clock,
                                  QObject* parent = nullptr);

    qint64 templatesUsedToday() const { return m_templatesUsedToday; }
    qint64 editsToday() const { return m_editsToday; }
    QString lastDateString() const { return m_lastDateString; }
    QBindable<qint64> bindableTemplatesUsedToday() { return &m_templatesUsedToday; }
    QBindable<qint64> bindableEditsToday() { return &m_editsToday; }
    QBindable<QString> bindableLastDateString() { return &m_lastDateString; }

    void recordTemplateUse();
    void recordEdit();

    // The local calendar day of `when` as "yyyy-MM-dd".
    static QString dayString(const QDateTime& when);

Q_SIGNALS:
    void templatesUsedTodayChanged();
    void editsTodayChanged();
    void lastDateStringChanged();

private:
    void load();
    void rollOverIfNewDay();
    void save();
    QString today() const;

    UserDefaults& m_defaults;
    const Clock& m_clock;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(DailyActivityTracker, qint64, m_templatesUsedToday, 0,
                                         &DailyActivityTracker::templatesUsedTodayChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(DailyActivityTracker, qint64, m_editsToday, 0,
                                         &DailyActivityTracker::editsTodayChanged)
    Q_OBJECT_BINDABLE_PROPERTY(DailyActivityTracker, QString, m_lastDateString,
                               &DailyActivityTracker::lastDateStringChanged)
};

} // namespace penwick
