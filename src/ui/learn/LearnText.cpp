#include "ui/learn/LearnText.h"

#include <QCoreApplication>

namespace penwick::LearnText {

QString duration(qint64 seconds) {
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

QString cardAccessibilityLabel(const LearnLesson& lesson, bool isCompleted) {
    QString label = lesson.title + QStringLiteral(". ") + lesson.subtitle + u' ' +
                    duration(lesson.durationSeconds);
    if (isCompleted) {
        label += QStringLiteral(". Completed");
    }
    return label;
}

QString playButtonLabel(const LearnLesson& lesson) {
    return QCoreApplication::translate("Learn", "Play ") + lesson.title;
}

QString clock(qint64 milliseconds) {
    return duration(milliseconds > 0 ? milliseconds / 1000 : 0);
}

} // namespace penwick::LearnText
