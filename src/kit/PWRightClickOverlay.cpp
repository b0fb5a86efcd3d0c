#include "kit/PWRightClickOverlay.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QMouseEvent>
#include <QWidget>

namespace penwick {

PWRightClickOverlay::PWRightClickOverlay() = default;

PWRightClickOverlay& PWRightClickOverlay::instance() {
    // One filter serves every target; it outlives them all.
    static PWRightClickOverlay* const overlay = new PWRightClickOverlay;
    return *overlay;
}

void PWRightClickOverlay::install(QWidget* target, std::function<void()> action) {
    if (!target)
        return;
    PWRightClickOverlay& self = instance();
    const bool known = self.m_actions.contains(target);
    if (!action) {
        if (!known)
            return;
        self.m_actions.remove(target);
        QObject::disconnect(target, &QObject::destroyed, &self, nullptr);
    } else {
        self.m_actions.insert(target, std::move(action));
        if (!known) {
            QObject::connect(target, &QObject::destroyed, &self, [target] {
                PWRightClickOverlay& overlay = instance();
                overlay.m_actions.remove(target);
                if (overlay.m_actions.isEmpty() && qApp)
                    qApp->removeEventFilter(&overlay);
            });
        }
    }
    // Events are looked at only while some widget has an action.
    if (self.m_actions.isEmpty())
        qApp->removeEventFilter(&self);
    else if (!known)
        qApp->installEventFilter(&self);
}

bool PWRightClickOverlay::hasAction(const QWidget* target) {
    return instance().m_actions.contains(target);
}

QWidget* PWRightClickOverlay::targetFor(QObject* receiver) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    while (widget) {
        if (m_actions.contains(widget))
            return widget;
        // A window of its own (a dialog parented to a card) is not inside the card.
        if (widget->isWindow())
            return nullptr;
        widget = widget->parentWidget();
    }
    return nullptr;
}

bool PWRightClickOverlay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            return false;
        QWidget* target = targetFor(watched);
        if (!target)
            return false;
        // A copy: the action may replace itself or delete the target.
        const std::function<void()> action = m_actions.value(target);
        if (action)
            action();
        return true;
    }
    case QEvent::ContextMenu: {
        // The widget's own menu for the right press taken above.
        if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse)
            return false;
        return targetFor(watched) != nullptr;
    }
    default:
        return false;
    }
}

} // namespace penwick
