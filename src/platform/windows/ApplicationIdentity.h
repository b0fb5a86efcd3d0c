#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace penwick {

// Who owns a window: the program behind the frontmost window, or the target of a paste. On
// this platform an application is known by its desktop-file id and its WM_CLASS; the
// product's own application ids (reverse-DNS names) come from KnownApplications.
struct ApplicationIdentity {
    // WM_CLASS: the instance name (first string) and the class name (second string).
    QString wmInstance;
    QString wmClass;
    // The desktop-file id without ".desktop", when the window names it (_GTK_APPLICATION_ID or
    // _KDE_NET_WM_DESKTOP_FILE).
    QString desktopFileId;
    qint64 processId = 0;
    quint32 windowId = 0;
    // The window's program is a Tk interpreter (it is in the root window's InterpRegistry):
    // whatever WM_CLASS a Tk script gives itself, Tk pastes beside its selection.
    bool isTk = false;

    // The product's id of the application when the table knows it, else the desktop-file id,
    // else the WM_CLASS class name; empty when the window says nothing about its program.
    QString applicationId() const;

    friend bool operator==(const ApplicationIdentity&, const ApplicationIdentity&) = default;
};

// How a program takes a paste from the keyboard.
enum class PasteKey {
    controlV,
    // Terminals, where Ctrl+V is a key for the program they run.
    controlShiftV,
    // The xterm family, which pastes PRIMARY with Shift+Insert and never reads Ctrl+Shift+V: both
    // PRIMARY and CLIPBOARD carry the paste there.
    shiftInsert,
};

// The one table between the product's application ids and what X11 windows report, and the
// list of terminal emulators with the paste key of each (a terminal must never receive a
// simulated copy: Ctrl+C there interrupts the running program; its selection is on PRIMARY).
namespace KnownApplications {

struct Entry {
    QString applicationId; // the product's id, e.g. "com.tinyspeck.slackmacgap"
    QStringList wmClasses; // WM_CLASS class or instance names, compared without case
    QString displayName;
};

const QList<Entry>& entries();

// The product's id of a window's program, matched on its WM_CLASS or desktop-file id.
std::optional<QString> applicationIdFor(const ApplicationIdentity& identity);
// The WM_CLASS names the table lists for a product's id; empty when unknown.
QStringList wmClassesFor(const QString& applicationId);
// Whether the program is a terminal emulator, by WM_CLASS or desktop-file id.
bool isTerminal(const ApplicationIdentity& identity);
PasteKey pasteKeyFor(const ApplicationIdentity& identity);
// Whether the terminal may ask in a window of its own before it takes text of several lines
// (xfce4-terminal and Tilix do). The xterm family has no dialogs: it never asks.
bool mayAskBeforePaste(const ApplicationIdentity& identity);
// Whether a keyword is better taken away by selecting it for the paste to replace than by
// Backspaces (Firefox hands each Backspace to the page as an edit of its own, with its input
// events, layout and paint; a selection of the same characters costs it far less, and the
// paste over it is one edit, one undo step).
bool erasesBySelecting(const ApplicationIdentity& identity);
// The key as the user reads it: "Ctrl+V", "Ctrl+Shift+V", "Shift+Insert".
QString pasteKeyName(PasteKey key);
// Whether a paste goes next to the program's selection instead of replacing it (Tk on X11), so
// a result meant to replace the selection must delete it first.
bool keepsSelectionOnPaste(const ApplicationIdentity& identity);

} // namespace KnownApplications

} // namespace penwick
