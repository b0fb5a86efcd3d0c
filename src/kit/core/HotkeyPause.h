#pragma once

#include <QObject>

namespace penwick {

// What the shortcut recorder pauses while it records, so that the combination being replaced
// does not fire: the global hotkeys implement it, and the composition root hands them in. A
// QObject, so that the recorder can hold it weakly.
class HotkeyPause : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
};

} // namespace penwick
