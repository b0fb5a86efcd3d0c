#include "kit/PWFloatingPanelBase.h"

#include "platform/windows/DisplaySession.h"
#include "platform/windows/FrontmostApplicationSource.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

namespace penwick {

PWFloatingPanelBase::PWFloatingPanelBase(const Options& options, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_controller(
          new FloatingPanelController(*this, options.scheduler, options.logCategory, this)),
      m_windows(options.windows), m_focus(options.focus), m_cornerRadius(options.cornerRadius),
      m_role(options.role) {
    if (m_focus == Focus::neverTakesFocus) {
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        // A Wayland compositor gives the keyboard to every X window it maps, whatever its input
        // hint says (sway does): the user's typing would land in the panel. A window it does not
        // manage, typed as a utility or notification, it never gives the focus to.
        if (DisplaySession::current().isWaylandSession())
            setWindowFlag(Qt::BypassWindowManagerHint, true);
    }
    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
}

PWFloatingPanelBase::~PWFloatingPanelBase() {
    m_controller->onDismiss = nullptr;
}

void PWFloatingPanelBase::applyCornerRadius(double radius) {
    m_cornerRadius = radius;
    if (width() <= 0 || height() <= 0)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

QPoint PWFloatingPanelBase::cursorPosition() const {
    return QCursor::pos();
}

QList<FloatingPanelSurface::Screen> PWFloatingPanelBase::screens() const {
    QList<Screen> out;
    for (const QScreen* screen : QGuiApplication::screens())
        out.append({screen->geometry(), screen->availableGeometry()});
    return out;
}

int PWFloatingPanelBase::primaryScreen() const {
    return int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
}

QSize PWFloatingPanelBase::panelSize() const {
    return size().expandedTo(minimumSizeHint());
}

void PWFloatingPanelBase::moveTo(const QPoint& topLeft) {
    m_placement = topLeft;
    m_placementRetries = 0;
    move(topLeft);
}

void PWFloatingPanelBase::setOpacity(double opacity) {
    m_fade->stop();
    setWindowOpacity(opacity);
}

void PWFloatingPanelBase::animateOpacity(double opacity, Duration duration) {
    m_fade->stop();
    m_fade->setDuration(
        int(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(opacity);
    m_fade->setEasingCurve(opacity > windowOpacity() ? QEasingCurve::OutQuad
                                                     : QEasingCurve::InQuad);
    m_fade->start();
}

void PWFloatingPanelBase::present() {
    // The native window takes the panel's place and size before the map. Left to show(), the
    // X server can report the window's old size once more after the show (the window manager
    // sees the map first): the panel shrinks to it and grows back, laid out and painted twice.
    if (QWindow* window = windowHandle(); window && window->geometry() != geometry())
        window->setGeometry(geometry());
    show();
    raise();
    // The map goes out now: the activation below travels on another connection, and the window
    // manager acts on it only once the window is mapped.
    // (Off screen the interface may be there without a connection.)
    if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && x11->connection())
        xcb_flush(x11->connection());
    if (m_focus == Focus::neverTakesFocus)
        return;
    // Qt's own request carries the time of the last event it saw, which a window manager that
    // prevents focus stealing can find too old (the hotkey went to another program's grab).
    if (!m_windows || !m_windows->activateOwnWindow(quint32(winId()), m_controller->inputTime()))
        activateWindow();
}

void PWFloatingPanelBase::orderOut() {
    m_placement.reset();
    m_fade->stop();
    // A panel that took the focus gives it back to the desktop as it goes. In a Wayland session
    // the program it was opened over is out of this program's reach (no X11 activation reaches
    // a Wayland window): the compositor's own choice of the next window must fall on it.
    if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && x11->connection() && m_focus == Focus::takesFocus && isVisible() &&
        DisplaySession::current().isWaylandSession())
        detachFromOwnWindows(x11->connection(), quint32(winId()));
    hide();
}

void PWFloatingPanelBase::prepare() {
    settle();
    ensurePolished();
    adjustSize();
    // The native window too: made on the first opening it costs that opening most of its time.
    create();
    // And one paint where nobody sees it: the glyphs and the painted looks the first opening
    // would draw for the first time are cached by then.
    QImage scratch(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(devicePixelRatioF());
    render(&scratch);
}

bool PWFloatingPanelBase::isShown() const {
    return isVisible();
}

bool PWFloatingPanelBase::isKey() const {
    return isActiveWindow();
}

void PWFloatingPanelBase::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        m_controller->handleResignedKey();
}

void PWFloatingPanelBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_controller->handleEscape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PWFloatingPanelBase::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if ((event->response_type & 0x7f) == XCB_FOCUS_IN &&
            focus->detail != XCB_NOTIFY_DETAIL_POINTER) {
            // Qt lets go of a hidden window's focus only some time after the window manager
            // took it away; shown again before that, the X server's focus is taken for the old
            // one and the panel is never made active. Looked at once Qt has handled the event.
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && !isActiveWindow() && windowHandle() &&
                    QGuiApplication::focusWindow() == windowHandle())
                    QApplication::setActiveWindow(this);
            });
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void PWFloatingPanelBase::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!m_placement || !isVisible())
        return;
    if (!event->spontaneous()) {
        // The program moved the shown panel itself: that is its place now.
        m_placement = pos();
        return;
    }
    if (pos() == *m_placement) {
        m_placement.reset();
        return;
    }
    // Put back where the panel was placed; a few times at most, not to fight a window manager
    // that keeps the window elsewhere.
    constexpr int MaxRetries = 3;
    if (m_placementRetries++ < MaxRetries)
        move(*m_placement);
    else
        m_placement.reset();
}

void PWFloatingPanelBase::showEvent(QShowEvent* event) {
    // Sent before the window is mapped: its states and type are in place when the window manager
    // and the panels first see it.
    if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && x11->connection() && !event->spontaneous())
        markFloatingWindow(x11->connection(), quint32(winId()), m_role);
    QWidget::showEvent(event);
}

void PWFloatingPanelBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyCornerRadius(m_cornerRadius);
}

} // namespace penwick
