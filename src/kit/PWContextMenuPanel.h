#pragma once

#include "foundation/Scheduler.h"
#include "kit/MenuPlacement.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QKeyEvent;

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace penwick {

class InputObserver;
class PWPopoverMenuView;

// What a menu shows, top to bottom: rows, section labels, dividers or a scroll body. Called once
// per menu; the panel takes ownership of the widgets.
using MenuContent = std::function<QList<QWidget*>()>;

// The one menu panel of the application. Every kit menu (dropdowns, sort, filter and actions
// buttons, right-click menus) opens here, one at a time: showing a menu first closes the one that
// is up.
//
// Each menu gets a new frameless tool window that stays on top and never takes the keyboard
// focus (the application's focused widget keeps it), placed under an anchor rectangle or at the
// pointer inside the window it opens over (MenuPlacement), fading in. It closes when a row's action
// calls close(), on a left or right press outside it (in this application, where the press still
// reaches its target, or in another one), and on Escape, which is consumed. Middle presses,
// scrolling and moves leave it open. The watches exist only from the end of a show to the next
// close; a press during the fade-out reaches its target and closes nothing more.
//
// The keys reach the menu although it has no focus: Up, Down, Home and End move among its rows,
// once one of them is current typing the start of a label moves to it and Return, Enter or Space
// activates it, and Tab closes the menu and goes on. A menu opened from the keyboard starts on its
// selected (else first) row; one opened with the mouse starts on none. Once the keyboard has moved
// in it, its closing tells assistive technologies that the focus is back where it was.
//
// The panel reports nothing back: a client that must know its menu closed keeps its own state.
// Main thread only.
class PWContextMenuPanel final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds fadeInDuration{150};
    static constexpr std::chrono::milliseconds fadeOutDuration{120};

    // Where the panel gets time, screens, the pointer and presses in other applications from.
    struct Environment {
        Scheduler* scheduler = nullptr;
        // The screens in the order the system lists them, and the main (primary) one.
        std::function<QList<ScreenArea>()> screens;
        std::function<std::optional<ScreenArea>()> mainScreen;
        std::function<QPoint()> pointer;
        // The window a menu opens over (its area on the screen), which the menu stays inside
        // where it fits; none: only the screen bounds it.
        std::function<std::optional<QRect>()> window;
        // A new observer of presses across the session for each shown menu; none (or a null
        // result) leaves presses in other applications unseen.
        std::function<std::unique_ptr<InputObserver>()> pressObserver;

        // The running system: the main scheduler, Qt's screens, the cursor, the active window,
        // and X11's recording of presses when the session is X11.
        static Environment system();
    };

    // The application's panel, made on first use and kept for the life of the process.
    static PWContextMenuPanel& shared();

    explicit PWContextMenuPanel(Environment environment, QObject* parent = nullptr);
    ~PWContextMenuPanel() override;

    // Shows `content` in a new panel labelled `menuLabel` for assistive technologies, under
    // `anchor` (global coordinates, a control's rectangle) or, without one, at the pointer.
    void show(const QString& menuLabel, std::optional<QRect> anchor, const MenuContent& content);
    // Fades the menu that is up out and stops watching presses and keys; nothing when none is up.
    void close();

    // The window of the menu that is showing or still fading out, else null.
    QWidget* panel() const { return m_panel; }
    // The menu that is showing, else null.
    PWPopoverMenuView* menu() const;
    // Whether presses and Escape are watched (a menu is showing, not closing).
    bool isWatching() const { return m_watching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installEventMonitors();
    void removeEventMonitors();
    void onPressElsewhere(quint64 session, QPoint position);
    bool isInsidePanel(QObject* receiver) const;
    // The menu's handling of a key press; false leaves it to its receiver.
    bool handleKey(const QKeyEvent& key);
    static bool isMenuKey(const QKeyEvent& key);

    Environment m_environment;
    QPointer<QWidget> m_panel;
    QPointer<PWPopoverMenuView> m_menu;
    // What was typed to move by label, and when the last letter came.
    QString m_typed;
    MonoTime m_typedAt{};
    // Windows fading out, until their fade completes.
    QList<QPointer<QWidget>> m_fading;
    std::unique_ptr<InputObserver> m_observer;
    quint64 m_session = 0;
    bool m_watching = false;
    bool m_reportedNoWatch = false;
};

} // namespace penwick
