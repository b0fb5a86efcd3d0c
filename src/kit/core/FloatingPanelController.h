#pragma once

#include "foundation/Scheduler.h"
#include "logging/Log.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

namespace penwick {

// The window side of a floating panel: what the controller asks of the widget (or of a test's
// fake). Coordinates are global, in the desktop's logical pixels.
class FloatingPanelSurface {
public:
    struct Screen {
        QRect frame;     // the whole screen
        QRect available; // without panels and docks
    };

    virtual ~FloatingPanelSurface() = default;

    virtual QPoint cursorPosition() const = 0;
    // The screens, and which of them is the primary one (-1: none).
    virtual QList<Screen> screens() const = 0;
    virtual int primaryScreen() const = 0;
    virtual QSize panelSize() const = 0;

    virtual void moveTo(const QPoint& topLeft) = 0;
    virtual void setOpacity(double opacity) = 0;
    // Fades to `opacity` over `duration`; only the look: the controller keeps the time itself.
    virtual void animateOpacity(double opacity, Duration duration) = 0;
    // Maps the window in front of every other and asks for the keyboard focus (a panel that
    // must never take the focus only maps).
    virtual void present() = 0;
    virtual void orderOut() = 0;
    // Does ahead, unseen, what the first presentation would (the native window, the style, the
    // first layout and paint), so that it is quick.
    virtual void prepare() {}
    // Brings the hidden window's content and size up to date with what it shows, before it is
    // placed and presented.
    virtual void settle() {}
    virtual bool isShown() const = 0;
    // Whether the window has the keyboard focus.
    virtual bool isKey() const = 0;
};

// The rules every floating panel of the program follows, without widgets: it shows on the screen
// under the pointer with a short fade, and it takes itself away with a fade on Escape and when it
// stops being the key window, unless its owner has asked it to stay (preventDismiss). Its owner
// learns of each such dismissal through onDismiss, exactly once per dismissal.
//
// Main thread only. Delays run on the scheduler, so tests drive them with virtual time.
class FloatingPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr Duration FadeDuration = std::chrono::milliseconds(150);

    FloatingPanelController(FloatingPanelSurface& surface, Scheduler& scheduler,
                            Log::Category logCategory, QObject* parent = nullptr);
    ~FloatingPanelController() override;

    // Called once at the end of each dismissal, after the fade-out.
    std::function<void()> onDismiss;
    // Whether another window took the keyboard focus before the last dismissal ended: the user
    // went there (a click, another program's window), so nothing should take the focus back.
    bool focusWentElsewhere() const { return m_focusWentElsewhere; }
    bool isDismissing() const { return m_isDismissing; }
    bool preventDismiss() const { return m_preventDismiss; }
    void setPreventDismiss(bool prevent) { m_preventDismiss = prevent; }
    Log::Category logCategory() const { return m_logCategory; }

    // Where a panel of `size` goes for a pointer at `cursor`: centred horizontally on the
    // available area of the screen under the pointer (else the primary screen), its top edge a
    // fraction `topFraction` of that area's height below its top, pushed up so that it never
    // reaches below the area's bottom. None when there is no screen.
    static std::optional<QPoint> placement(const QPoint& cursor,
                                           const QList<FloatingPanelSurface::Screen>& screens,
                                           int primaryScreen, const QSize& size,
                                           double topFraction);

    // Places the panel under the pointer and fades it in; it takes the focus. `inputTime` is the
    // display server's stamp on the input that asked for the panel, where there is one.
    void showCentered(double topFraction, std::optional<quint32> inputTime = std::nullopt);
    // While the surface presents: the stamp of the input that asked for it.
    std::optional<quint32> inputTime() const { return m_inputTime; }
    // Readies the hidden panel for a quick first show.
    void prepare() { m_surface.prepare(); }
    // Fades the panel out and reports the dismissal; does nothing while a dismissal runs or
    // after one, until the next show.
    virtual void dismissPanel();
    // Hides the panel at once, without a dismissal of its own. A panel that had the focus loses
    // it, which starts its dismissal unless preventDismiss is set.
    void orderOut();
    bool isVisible() const { return m_surface.isShown(); }

    // What the widget reports.
    void handleResignedKey();
    // Escape: true when the key was taken.
    bool handleEscape();

private:
    FloatingPanelSurface& m_surface;
    Scheduler& m_scheduler;
    const Log::Category m_logCategory;
    bool m_isDismissing = false;
    std::optional<quint32> m_inputTime;
    bool m_preventDismiss = false;
    bool m_focusWentElsewhere = false;
    std::optional<TimerId> m_fadeTimer;
};

// The dimmed backdrop behind the helper panel, over every screen; it never takes the focus or
// clicks.
class DimmingWindow {
public:
    virtual ~DimmingWindow() = default;
    virtual void showAll() = 0;
    virtual void dismissAll() = 0;
};

} // namespace penwick
