#pragma once

#include <chrono>

class QStyle;

namespace penwick {

// How long the pointer rests on a control before its tool tip shows.
inline constexpr std::chrono::milliseconds kToolTipDelay{200};

// Makes every widget of the application wait `delay` before it shows a tool tip, widgets with a
// style sheet included: the application's style becomes a proxy of a fresh copy of the current
// one that answers the wake-up delay and leaves everything else to it. Main thread, after the
// QApplication exists.
void installToolTipDelay(std::chrono::milliseconds delay = kToolTipDelay);

} // namespace penwick
