#include "kit/KeyboardFocus.h"

#include "kit/KitPainter.h"
#include "kit/PWControl.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>

namespace penwick::KeyboardFocus {

namespace {

const char* const kOwnRing = "penwickDrawsOwnFocusRing";
const char* const kRingRadius = "penwickFocusRingRadius";
const char* const kTabLast = "penwickTabOrderLast";

bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R;
}

// A widget that has nothing of its own to show where the keyboard is.
bool wantsSharedRing(const QWidget& widget) {
    if (qobject_cast<const PWControl*>(&widget) || widget.property(kOwnRing).toBool())
        return false;
    return qobject_cast<const QAbstractButton*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSlider*>(&widget);
}

// Return presses this button: Qt leaves Return to a dialog's default button, and a push button
// that is not a dialog's takes Space only. Check boxes and radio buttons keep Return for the
// dialog they are in.
bool returnPresses(const QWidget& widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(&widget);
    if (!button || !button->isEnabled() || qobject_cast<const QCheckBox*>(button) ||
        qobject_cast<const QRadioButton*>(button))
        return false;
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        return !push->autoDefault() && !push->isDefault();
    return true;
}

bool isTabKey(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

bool isStop(const QWidget& widget) {
    return (widget.focusPolicy() & Qt::TabFocus) && widget.isEnabled() && !widget.focusProxy();
}

// Siblings in reading order: rows of widgets that overlap vertically, top to bottom; within a
// row, leading to trailing.
void collectStops(QWidget& widget, QList<QWidget*>& stops, bool keepContainers = false);

QList<QWidget*> inReadingOrder(QList<QWidget*> widgets, bool rightToLeft) {
    // Where reading starts in a widget, in its parent: its first stop's top, else its own.
    QHash<const QWidget*, int> starts;
    const auto startOf = [&starts](const QWidget* widget) {
        const auto known = starts.constFind(widget);
        if (known != starts.constEnd())
            return *known;
        QList<QWidget*> inside;
        collectStops(*const_cast<QWidget*>(widget), inside);
        const int top = inside.isEmpty() || inside.constFirst() == widget
                            ? widget->geometry().top()
                            : inside.constFirst()->mapTo(widget->parentWidget(), QPoint()).y();
        starts.insert(widget, top);
        return top;
    };
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().top() < b->geometry().top();
    });
    QList<QWidget*> ordered;
    qsizetype rowStart = 0;
    int rowBottom = 0;
    const auto closeRow = [&](qsizetype end) {
        std::stable_sort(ordered.begin() + rowStart, ordered.begin() + end,
                         [&](const QWidget* a, const QWidget* b) {
                             const QRect ra = a->geometry();
                             const QRect rb = b->geometry();
                             // One laid over the other (a close button over a card's corner):
                             // the one whose first control is higher comes first.
                             const bool over = ra.left() < rb.right() && rb.left() < ra.right();
                             if (over && startOf(a) != startOf(b))
                                 return startOf(a) < startOf(b);
                             if (rightToLeft ? ra.right() != rb.right() : ra.left() != rb.left())
                                 return rightToLeft ? ra.right() > rb.right()
                                                    : ra.left() < rb.left();
                             return ra.top() < rb.top();
                         });
        rowStart = end;
    };
    for (QWidget* widget : widgets) {
        const QRect geometry = widget->geometry();
        // A sliver of overlap (a shared border) does not make one row of two.
        if (!ordered.isEmpty() && geometry.top() >= rowBottom - 1) {
            closeRow(ordered.size());
            rowBottom = geometry.bottom() + 1;
        } else {
            rowBottom = std::max(rowBottom, geometry.bottom() + 1);
        }
        ordered.append(widget);
    }
    closeRow(ordered.size());
    // Groups that come last whatever their place.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const QWidget* w) { return !w->property(kTabLast).toBool(); });
    return ordered;
}

// A widget that holds stops of its own (a layer over the window, a scroll area, a grid while a
// form sits over one of its cards) is a container, not a stop: Tab goes to its controls.
// For Qt's own focus chain, which cannot pass over them, containers are kept, ahead of what they
// hold.
void collectStops(QWidget& widget, QList<QWidget*>& stops, bool keepContainers) {
    const qsizetype at = stops.size();
    if (isStop(widget))
        stops.append(&widget);
    QList<QWidget*> children;
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden())
            children.append(child);
    }
    for (QWidget* child : inReadingOrder(children, widget.layoutDirection() == Qt::RightToLeft))
        collectStops(*child, stops, keepContainers);
    if (!keepContainers && stops.size() > at + 1 && stops.at(at) == &widget)
        stops.removeAt(at);
}

QPointer<QWidget> g_placeElsewhere;

// The place that has the focus inside `widget`'s element: the deepest focus child, as a grid
// says which of its cards the keyboard is on.
QAccessibleInterface* focusPlace(QAccessibleInterface* element) {
    for (int depth = 0; element && depth < 8; ++depth) {
        QAccessibleInterface* child = element->focusChild();
        if (!child || child == element)
            break;
        element = child;
    }
    return element;
}

// Qt tells the focus of a widget as the widget's own, also where the widget knows the item in it
// that has the focus (a card of a grid). Such an event goes out as that item's, so that assistive
// technologies hear what the keyboard is on, not the list around it.
QAccessible::UpdateHandler g_nextHandler = nullptr;

void forwardAccessibility(QAccessibleEvent* event);

void followFocus(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus && event->object() && event->child() < 0) {
        // Qt also tells a widget that gives the focus up (clearFocus()), or takes it while not
        // on screen, as focused: nothing that does not hold the keyboard where the user sees it
        // is told, so a page going away or not shown yet says nothing.
        const auto* widget = qobject_cast<const QWidget*>(event->object());
        if (widget && widget != g_placeElsewhere.data() &&
            (!widget->hasFocus() || !widget->isVisible()))
            return;
        QAccessibleInterface* element = event->accessibleInterface();
        QAccessibleInterface* place = focusPlace(element);
        if (place && place != element) {
            QAccessibleEvent moved(place, QAccessible::Focus);
            forwardAccessibility(&moved);
            return;
        }
    }
    forwardAccessibility(event);
}

void forwardAccessibility(QAccessibleEvent* event) {
    if (g_nextHandler) {
        g_nextHandler(event);
        return;
    }
    // To the platform's bridge, which takes the events while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&followFocus);
}

// The application-wide watch of keys, presses and the focus.
class KeyboardWatch final : public QObject {
public:
    static KeyboardWatch& instance() {
        static KeyboardWatch* const watch = [] {
            auto* made = new KeyboardWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(made);
            if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                connect(app, &QApplication::focusChanged, made,
                        [made](QWidget*, QWidget* now) { made->ring(now); });
                made->ring(QApplication::focusWidget());
            }
            return made;
        }();
        return *watch;
    }

    bool keyboard() const { return m_keyboard; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!isModifier(key->key()))
                setKeyboard(true);
            // Only where the key is first delivered, not again as it travels up to the parents.
            QWidget* focus = QApplication::focusWidget();
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || (widget != focus && (focus || !widget->isWindow())))
                return false;
            if (isTabKey(*key)) {
                QWidget& window = *widget->window();
                orderTabChain(window);
                // No focus in the window, or the focus left on a widget that went away (a page
                // swapped out): Tab starts from the top, Shift+Tab from the bottom, not from
                // wherever that widget was.
                const QWidget* from = focus ? widget : nullptr;
                if (!from || from == &window || !from->isVisible()) {
                    const QList<QWidget*> stops = tabStops(window);
                    if (!stops.isEmpty()) {
                        const bool back =
                            key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                        (back ? stops.constLast() : stops.constFirst())
                            ->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                        return true;
                    }
                }
                return false;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !key->isAutoRepeat() &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                returnPresses(*widget)) {
                static_cast<QAbstractButton*>(widget)->click();
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            setKeyboard(false);
            return false;
        case QEvent::Paint:
            if (watched == m_ringed.data()) {
                // The widget paints itself first; the ring goes over it.
                watched->event(event);
                QPainter painter(m_ringed.data());
                painter.setRenderHint(QPainter::Antialiasing);
                const QVariant radius = m_ringed->property(kRingRadius);
                KitPainter::paintFocusRing(painter, QRectF(m_ringed->rect()),
                                           radius.isValid() ? radius.toReal() : 4.0);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    using QObject::QObject;

    void setKeyboard(bool keyboard) {
        if (m_keyboard == keyboard)
            return;
        m_keyboard = keyboard;
        QWidget* focused = QApplication::focusWidget();
        if (qobject_cast<PWControl*>(focused))
            focused->update();
        ring(focused);
    }

    // Moves the shared ring to `focused` when it wants one and the keyboard is in use.
    void ring(QWidget* focused) {
        QWidget* target = m_keyboard && focused && wantsSharedRing(*focused) ? focused : nullptr;
        if (target == m_ringed.data())
            return;
        if (m_ringed)
            m_ringed->update();
        m_ringed = target;
        if (m_ringed)
            m_ringed->update();
    }

    // Until the first press, as a keyboard user starts: the first focus shows where it is.
    bool m_keyboard = true;
    QPointer<QWidget> m_ringed;
};

} // namespace

void install() {
    KeyboardWatch::instance();
    // Outermost, over whatever handler was put in its place since (a test's recorder).
    const QAccessible::UpdateHandler replaced = QAccessible::installUpdateHandler(&followFocus);
    if (replaced != &followFocus)
        g_nextHandler = replaced;
}

bool keyboardInUse() {
    return KeyboardWatch::instance().keyboard();
}

void setDrawsOwnFocusRing(QWidget& widget) {
    widget.setProperty(kOwnRing, true);
}

void setFocusRingRadius(QWidget& widget, qreal radius) {
    widget.setProperty(kRingRadius, radius);
}

void setTabOrderLast(QWidget& group) {
    group.setProperty(kTabLast, true);
}

QWidget* keyboardPlaceElsewhere() {
    return g_placeElsewhere.data();
}

void setKeyboardPlaceElsewhere(QWidget* control, bool on) {
    if (on)
        g_placeElsewhere = control;
    else if (g_placeElsewhere == control)
        g_placeElsewhere = nullptr;
}

QList<QWidget*> tabStops(QWidget& scope) {
    QList<QWidget*> stops;
    collectStops(scope, stops);
    return stops;
}

void orderTabChain(QWidget& window) {
    QList<QWidget*> stops;
    collectStops(window, stops, true);
    if (stops.isEmpty())
        return;
    // Already in order: the stops follow the window and one another in the chain, whatever
    // lies between. Tab from a window with no focus starts at the first.
    qsizetype matched = 0;
    for (QWidget* next = window.nextInFocusChain(); next && next != &window;
         next = next->nextInFocusChain()) {
        if (matched < stops.size() && next == stops.at(matched))
            ++matched;
        else if (stops.contains(next))
            break;
    }
    if (matched == stops.size())
        return;
    if (window.isWindow() && stops.constFirst() != &window)
        QWidget::setTabOrder(&window, stops.constFirst());
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

void announceFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !QAccessible::isActive())
        return;
    QAccessibleInterface* place = focusPlace(QAccessible::queryAccessibleInterface(focused));
    if (!place)
        return;
    QAccessibleEvent event(place, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace penwick::KeyboardFocus
