#pragma once

#include <QObject>
#include <QProperty>
#include <QSet>
#include <QString>

namespace penwick {

class UserDefaults;

// Which built-in lessons the user has watched to the end, on this machine. The set is kept under
// "learn_completed_lessons" as an array of strings (no order, no duplicates) and only ever grows;
// any string counts as an id, whether or not the catalogue still has the lesson. It belongs to no
// account and survives sign-out. Main thread only.
class LearnProgressStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSet<QString> completedLessonIDs READ completedLessonIDs NOTIFY
                   completedLessonIDsChanged BINDABLE bindableCompletedLessonIDs)
public:
    static QString defaultsKey() { return QStringLiteral("learn_completed_lessons"); }

    // Loads the saved set; a missing key or a value of another kind reads as no progress.
    explicit LearnProgressStore(UserDefaults& defaults, QObject* parent = nullptr);

    QSet<QString> completedLessonIDs() const { return m_completedLessonIDs; }
    QBindable<QSet<QString>> bindableCompletedLessonIDs() { return &m_completedLessonIDs; }
    bool isCompleted(const QString& lessonId) const;
    int completedCount() const;

    // Adds `lessonId` and writes the whole set; an id already there changes and logs nothing.
    void markCompleted(const QString& lessonId);

Q_SIGNALS:
    void completedLessonIDsChanged();

private:
    UserDefaults& m_defaults;
    Q_OBJECT_BINDABLE_PROPERTY(LearnProgressStore, QSet<QString>, m_completedLessonIDs,
                               &LearnProgressStore::completedLessonIDsChanged)
};

} // namespace penwick
