#pragma once

#include "platform/pasteboard/X11SelectionOwner.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace penwick {

// Tells each new owner an X server names for CLIPBOARD and PRIMARY (XFixes), heard on a
// connection and a thread of its own: how a program whose clipboard X11 programs read through
// a bridge (XWayland's) learns that the bridge has taken a selection.
class X11SelectionWatch final : public QObject {
    Q_OBJECT
public:
    // Connects to `display` (DISPLAY when empty); isConnected() says whether it watches.
    explicit X11SelectionWatch(const QByteArray& display = {}, QObject* parent = nullptr);
    ~X11SelectionWatch() override;

    bool isConnected() const;

signals:
    // A window took `selection` (a selection left to nobody is not told).
    void ownerChanged(X11Selection selection);

private:
    class Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace penwick
