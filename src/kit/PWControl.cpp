#include "kit/PWControl.h"

#include "kit/DesignTokens.h"
#include "kit/KeyboardFocus.h"
#include "kit/KitPainter.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <mutex>

namespace penwick {

namespace {

class PWControlAccessible final : public QAccessibleWidget {
public:
    explicit PWControlAccessible(PWControl* control)
        : QAccessibleWidget(control, control->accessibleRole()) {}

    PWControl* control() const { return static_cast<PWControl*>(widget()); }

    QAccessible::Role role() const override { return control()->accessibleRole(); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const PWControl* c = control();
        state.focusable = c->isClickable() && c->focusPolicy() != Qt::NoFocus;
        if (c->isKeyboardCurrent())
            state.focused = true;
        state.selected = c->isSelected();
        state.pressed = c->isClickable() && c->states().testFlag(PWControl::State::Pressed);
        state.hotTracked = c->states().testFlag(PWControl::State::Hovered);
        if (const std::optional<bool> checked = c->accessibleChecked()) {
            state.checkable = true;
            state.checked = *checked;
        }
        if (c->accessibleRole() == QAccessible::NoRole)
            state.invisible = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? control()->accessibleText() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (control()->isClickable() && control()->isEnabled())
            names.prepend(pressAction());
        if (control()->accessibleChecked() && control()->isEnabled())
            names.append(toggleAction());
        return names;
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            control()->activate();
            return;
        }
        if (actionName == toggleAction() && control()->accessibleChecked()) {
            if (control()->isEnabled())
                control()->accessibleToggle();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* controlAccessibleFactory(const QString&, QObject* object) {
    if (auto* control = qobject_cast<PWControl*>(object))
        return new PWControlAccessible(control);
    return nullptr;
}

void installAccessibleFactory() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(controlAccessibleFactory); });
}

} // namespace

PWControl::PWControl(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory();
    KeyboardFocus::install();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

PWControl::~PWControl() = default;

void PWControl::setClickable(bool clickable) {
    if (m_clickable == clickable)
        return;
    m_clickable = clickable;
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
    if (!clickable)
        setPressed(false);
    update();
}

PWControl::States PWControl::states() const {
    States out = m_previewStates;
    if (underMouse() && isEnabled())
        out |= State::Hovered;
    if (m_pressed)
        out |= State::Pressed;
    if ((hasFocus() || m_keyboardCurrent) && KeyboardFocus::keyboardInUse())
        out |= State::Focused;
    if (!isEnabled())
        out |= State::Disabled;
    if (m_selected)
        out |= State::Selected;
    return out;
}

void PWControl::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void PWControl::setPreviewStates(States states) {
    if (m_previewStates == states)
        return;
    m_previewStates = states;
    previewStatesChanged();
    update();
}

void PWControl::setAccessibleRole(QAccessible::Role role) {
    m_role = role;
}

void PWControl::activate() {
    if (!m_clickable || !isEnabled())
        return;
    onActivated();
}

void PWControl::setKeyboardCurrent(bool current) {
    if (m_keyboardCurrent == current)
        return;
    m_keyboardCurrent = current;
    KeyboardFocus::setKeyboardPlaceElsewhere(this, current);
    update();
    if (!QAccessible::isActive())
        return;
    if (current) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    } else {
        QAccessible::State changed;
        changed.focused = true;
        QAccessibleStateChangeEvent left(this, changed);
        QAccessible::updateAccessibility(&left);
    }
}

void PWControl::onActivated() {
    emit activated();
}

qreal PWControl::contentOpacity() const {
    const States current = states();
    if (current.testFlag(State::Disabled))
        return Tokens::disabledOpacity;
    if (current.testFlag(State::Pressed))
        return Tokens::pressedOpacity;
    return 1;
}

void PWControl::paintFocusRing(QPainter& painter) const {
    if (!hasState(State::Focused) || hasState(State::Disabled))
        return;
    KitPainter::paintFocusRing(painter, focusRingRect(), focusRingRadius());
}

void PWControl::setPressed(bool pressed) {
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    update();
}

bool PWControl::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PWControl::mousePressEvent(QMouseEvent* event) {
    if (!m_clickable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_mouseDown = true;
    setPressed(true);
    event->accept();
}

void PWControl::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mouseDown) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    setPressed(rect().contains(event->position().toPoint()));
    event->accept();
}

void PWControl::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_mouseDown || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_mouseDown = false;
    const bool inside = rect().contains(event->position().toPoint());
    setPressed(false);
    event->accept();
    if (inside)
        activate();
}

void PWControl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool menuKey = (key == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
                         (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    if (menuKey && isEnabled() && showContextMenuFromKeyboard()) {
        event->accept();
        return;
    }
    const bool activationKey =
        key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (m_clickable && activationKey && !event->isAutoRepeat() &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PWControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void PWControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void PWControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            m_mouseDown = false;
            setPressed(false);
        }
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace penwick
