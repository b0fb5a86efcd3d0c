#pragma once

// The focus events this process hands to the desktop's accessibility bridge, as Penwick's own
// handling passes them on (kit/KeyboardFocus): what a screen reader is told. Qt makes them only
// while its bridge is on, which needs the accessibility bus (an ACCESSIBLE suite); while the
// recorder lives they come here instead. One recorder at a time.

#include "kit/KeyboardFocus.h"
#include "support/X11TestUtil.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>

namespace penwick::test {

class AccessibleFocusRecorder {
public:
    struct Event {
        QString name;
        QAccessible::Role role = QAccessible::NoRole;
        QAccessible::State state;
    };

    AccessibleFocusRecorder() {
        current() = this;
        // The session starts the accessibility bus when it is first asked for, as a screen reader
        // asks; Qt's bridge starts once the bus is there.
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, 5000);
        waitUntil([] { return QAccessible::isActive(); }, 10000);
        QAccessible::installUpdateHandler(&record);
        // Penwick's handling goes back over the recorder, which gets what it passes on.
        KeyboardFocus::install();
    }
    ~AccessibleFocusRecorder() {
        QAccessible::installUpdateHandler(nullptr);
        KeyboardFocus::install();
        current() = nullptr;
    }
    AccessibleFocusRecorder(const AccessibleFocusRecorder&) = delete;
    AccessibleFocusRecorder& operator=(const AccessibleFocusRecorder&) = delete;

    const QList<Event>& events() const { return m_events; }
    void clear() { m_events.clear(); }
    // The names told, in order.
    QStringList names() const {
        QStringList out;
        for (const Event& event : m_events)
            out.append(event.name);
        return out;
    }
    QString lastName() const { return m_events.isEmpty() ? QString() : m_events.last().name; }
    bool isActive() const { return QAccessible::isActive(); }

private:
    static AccessibleFocusRecorder*& current() {
        static AccessibleFocusRecorder* recorder = nullptr;
        return recorder;
    }
    static void record(QAccessibleEvent* event) {
        if (!current() || event->type() != QAccessible::Focus)
            return;
        QAccessibleInterface* element = event->accessibleInterface();
        if (!element)
            return;
        current()->m_events.append(
            {element->text(QAccessible::Name), element->role(), element->state()});
    }

    QList<Event> m_events;
};

} // namespace penwick::test
