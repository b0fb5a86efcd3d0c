#pragma once

#include "helper/FloatingPanelController.h"
#include "platform/windows/X11WindowRole.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QPropertyAnimation;

namespace penwick {

class FrontmostApplicationSource;

// The window under every floating panel of the program: frameless, above other windows, shown
// on the screen under the pointer and taken away on Escape or when it loses the keyboard focus
// (the rules live in its FloatingPanelController). A panel either takes the keyboard focus for
// its session (the helper panel: its search field needs the caret, input methods, Tab and Escape)
// or never does (the collector, dictation and hint panels): then clicks on it leave the focus,
// and the selection, with the application behind it.
class PWFloatingPanelBase : public QWidget, public FloatingPanelSurface {
    Q_OBJECT
public:
    enum class Focus { takesFocus, neverTakesFocus };

    struct Options {
        Scheduler& scheduler;
        Log::Category logCategory;
        Focus focus = Focus::takesFocus;
        // Asks for the focus with a fresh server time; none: Qt's own request.
        FrontmostApplicationSource* windows = nullptr;
        double cornerRadius = 12;
        // What the desktop takes the window for; no floating window is in its taskbar or pager.
        FloatingWindowRole role = FloatingWindowRole::panel;
    };

    explicit PWFloatingPanelBase(const Options& options, QWidget* parent = nullptr);
    ~PWFloatingPanelBase() override;

    FloatingPanelController& controller() { return *m_controller; }

    // Rounds the window's shape.
    void applyCornerRadius(double radius);

    // FloatingPanelSurface.
    QPoint cursorPosition() const override;
    QList<Screen> screens() const override;
    int primaryScreen() const override;
    QSize panelSize() const override;
    void moveTo(const QPoint& topLeft) override;
    void setOpacity(double opacity) override;
    void animateOpacity(double opacity, Duration duration) override;
    void present() override;
    void orderOut() override;
    void prepare() override;
    bool isShown() const override;
    bool isKey() const override;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    FloatingPanelController* m_controller;
    QPointer<FrontmostApplicationSource> m_windows;
    QPropertyAnimation* m_fade = nullptr;
    // Where the panel was placed, until the window system has reported it there: a window
    // manager may put a newly mapped window by its own rule, and the position Qt believes in
    // while the window manager reparents it can be the frame's passing one.
    std::optional<QPoint> m_placement;
    int m_placementRetries = 0;
    Focus m_focus;
    double m_cornerRadius;
    FloatingWindowRole m_role;
};

} // namespace penwick
