#pragma once

// The pointer on a real X server, moved and clicked through xdotool while the event loop turns.

#include "support/X11TestUtil.h"

#include <QCursor>
#include <QPoint>
#include <QWidget>

namespace penwick::test {

// Moves the pointer to `global` and clicks `button`, in one xdotool run; whether it ran.
inline bool clickAt(QPoint global, int button = 1) {
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                    QString::number(global.y()), QStringLiteral("click"),
                    QString::number(button)}) == 0;
}

// The same at the centre of `widget`; false without one.
inline bool clickOn(QWidget* widget, int button = 1) {
    return widget && clickAt(widget->mapToGlobal(widget->rect().center()), button);
}

// Moves the pointer to `global` and waits until the application sees it there, so that what
// follows (a click, a hover) reaches the widget under it.
inline void movePointer(QPoint global) {
    xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    waitUntil([&] { return QCursor::pos() == global; }, 3000);
}

} // namespace penwick::test
