#pragma once

#include "settings/CatalogueValues.h"

#include <QString>

namespace penwick::LearnText {

// "%d:%02d" of whole minutes and the remaining seconds; minutes are not capped (3725 s is 62:05).
QString duration(qint64 seconds);
// What assistive technology reads for a lesson card: "<title>. <subtitle> <duration>", with
// ". Completed" after it for a completed lesson.
QString cardAccessibilityLabel(const LearnLesson& lesson, bool isCompleted);
// "Play <title>".
QString playButtonLabel(const LearnLesson& lesson);
// "m:ss" of a playback position, for the inline controls.
QString clock(qint64 milliseconds);

} // namespace penwick::LearnText
