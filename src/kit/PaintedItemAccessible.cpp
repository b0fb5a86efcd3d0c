#include "kit/PaintedItemAccessible.h"

#include <QWindow>

namespace penwick {

QWindow* PaintedItemAccessible::window() const {
    return m_host ? m_host->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PaintedItemAccessible::parent() const {
    return m_host ? QAccessible::queryAccessibleInterface(m_host.data()) : nullptr;
}

QString PaintedItemAccessible::text(QAccessible::Text t) const {
    const int at = index();
    return at < 0 ? QString() : itemText(at, t);
}

QRect PaintedItemAccessible::rect() const {
    const int at = index();
    if (at < 0 || !m_host)
        return {};
    const QRect local = itemRect(at);
    if (local.isNull())
        return {};
    return QRect(m_host->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State PaintedItemAccessible::state() const {
    QAccessible::State state;
    const int at = index();
    if (at < 0) {
        state.invalid = true;
        return state;
    }
    addItemState(at, state);
    // An item of a hidden page or a closed window is not on screen, whatever its place.
    if (!m_host || !m_host->isVisible())
        state.invisible = true;
    return state;
}

void* PaintedItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList PaintedItemAccessible::actionNames() const {
    const int at = index();
    return at < 0 ? QStringList() : itemActions(at);
}

void PaintedItemAccessible::doAction(const QString& name) {
    const int at = index();
    if (at >= 0)
        doItemAction(at, name);
}

} // namespace penwick
