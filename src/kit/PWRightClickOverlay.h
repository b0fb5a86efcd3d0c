#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QWidget;

namespace penwick {

// Gives any widget a right-click action without touching its other mouse handling: a right
// press anywhere inside the target, on its children included, runs the action and goes no
// further (no context menu of the widget's own follows); left presses, drags, double clicks,
// scrolling, hovering and the keyboard's context-menu key reach the widgets as before. Where
// targets nest, the innermost one acts. There is no overlay widget, so nothing changes for
// assistive technologies.
//
// Cards and pills use it to open their menu in the menu panel at the pointer. Main thread only.
class PWRightClickOverlay final : public QObject {
    Q_OBJECT
public:
    // Sets `target`'s right-click action, replacing an earlier one; an empty action removes it.
    // The action is dropped with the target.
    static void install(QWidget* target, std::function<void()> action);
    static void remove(QWidget* target) { install(target, {}); }
    static bool hasAction(const QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PWRightClickOverlay();
    static PWRightClickOverlay& instance();
    QWidget* targetFor(QObject* receiver) const;

    QHash<const QWidget*, std::function<void()>> m_actions;
};

} // namespace penwick
