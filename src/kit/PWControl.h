#pragma once

#include <QAccessible>
#include <QFlags>
#include <QWidget>

#include <optional>

class QPainter;

namespace penwick {

// The base of every kit control: it owns the interaction state (hover, pressed, disabled,
// keyboard focus, selected), activation by mouse and keyboard, and what assistive technologies
// see. Subclasses draw from states() and contentOpacity() in their paintEvent and do their work
// in onActivated().
//
// A clickable control takes keyboard focus by Tab only (a click does not move the focus),
// activates on a click released inside it and on Space, Return or Enter, opens its context menu
// (if it has one) on Shift+F10 and the Menu key, and draws the focus ring
// on its own shape while it has the focus and the user works with the keyboard (the last press was
// a key, not the mouse), so mouse-only use never leaves a ring behind. A control that only shows
// something (a heading, a divider, a container) is made not clickable: it takes no focus and never
// activates, but keeps its role and labels.
//
// Accessibility: the identifier is the objectName, the label the accessible name (falling back
// to accessibleText()), a hint the accessible description; the role and the selected state are
// reported, and clickable controls offer the press action, which activates them. A switch also
// reports its value as checked and offers the toggle action. A control whose role is NoRole (a
// decoration) is reported invisible, so assistive technologies pass over it.
class PWControl : public QWidget {
    Q_OBJECT
public:
    enum class State {
        Hovered = 0x1,
        Pressed = 0x2,
        Focused = 0x4,
        Disabled = 0x8,
        Selected = 0x10,
    };
    Q_DECLARE_FLAGS(States, State)
    Q_FLAG(States)

    explicit PWControl(QWidget* parent = nullptr);
    ~PWControl() override;

    bool isClickable() const { return m_clickable; }
    void setClickable(bool clickable);

    // What the control is now, with the preview states added.
    States states() const;
    bool hasState(State state) const { return states().testFlag(state); }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // Draws the control as if it were also in `states`, without changing how it behaves. The
    // kit gallery uses it to show every state side by side.
    void setPreviewStates(States states);
    States previewStates() const { return m_previewStates; }

    void setIdentifier(const QString& identifier) { setObjectName(identifier); }
    QString identifier() const { return objectName(); }

    QAccessible::Role accessibleRole() const { return m_role; }
    void setAccessibleRole(QAccessible::Role role);

    // The name assistive technologies hear when no accessible name is set: the visible text.
    virtual QString accessibleText() const { return {}; }
    // For a control that is a switch: its value, which assistive technologies read as checked
    // and change with the toggle action (accessibleToggle()). Others answer nothing.
    virtual std::optional<bool> accessibleChecked() const { return std::nullopt; }
    virtual void accessibleToggle() {}

    // Runs the control's action as a click does; nothing when disabled or not clickable.
    void activate();

    // The keyboard's place inside something that keeps the focus elsewhere (a menu row while the
    // window under the menu keeps the keyboard): drawn with the focus ring while the keyboard is
    // in use and reported to assistive technologies as the focus.
    void setKeyboardCurrent(bool current);
    bool isKeyboardCurrent() const { return m_keyboardCurrent; }

signals:
    void activated();

protected:
    // Content opacity for the current state: disabled first, then pressed, else fully opaque.
    qreal contentOpacity() const;
    // The rounded rectangle the focus ring follows.
    virtual QRectF focusRingRect() const { return QRectF(rect()); }
    virtual qreal focusRingRadius() const { return 0; }
    void paintFocusRing(QPainter& painter) const;

    // The control's work on activation; the base emits activated().
    virtual void onActivated();
    // Called after setPreviewStates() changed them, for controls whose parts depend on them.
    virtual void previewStatesChanged() {}
    // Shift+F10 or the Menu key on the focused control: shows the menu a right-click shows, and
    // says whether there is one.
    virtual bool showContextMenuFromKeyboard() { return false; }

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setPressed(bool pressed);

    QAccessible::Role m_role = QAccessible::Button;
    States m_previewStates;
    bool m_clickable = true;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_mouseDown = false;
    bool m_keyboardCurrent = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PWControl::States)

} // namespace penwick
