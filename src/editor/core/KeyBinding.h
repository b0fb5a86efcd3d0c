#pragma once

#include "platform/input/KeyModifiers.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <Qt>

#include <functional>

class QKeyEvent;

namespace penwick {

class EditorContext;

// The Qt key code a binding's key names: one character ("b", "1", " ", "\t", "\r", AppKit's
// arrow and delete function-key characters) or one of the names "Tab", "Return", "Escape",
// "Backspace", "Delete", "Up", "Down", "Left", "Right", "Space". 0 when it names nothing.
int qtKeyForBindingKey(const QString& key);

// The key codes an event may stand for. Bindings name keys as typed without modifiers, but Qt
// reports the shifted symbol (Ctrl+Shift+1 arrives as Key_Exclam, Shift+Tab as Key_Backtab), so
// the unshifted key is offered as well. The shifted-symbol table is that of the US layout.
QList<int> candidateKeysForEvent(int qtKey, Qt::KeyboardModifiers modifiers);

// A key combination an extension handles. The handler returns true when it consumed the event;
// false lets the search go on to later bindings and then to the standard handling.
struct KeyBinding {
    QString key;
    KeyModifiers modifiers;
    std::function<bool(EditorContext&)> handler;

    // Matches on key codes, case-insensitively, and on exactly the four modifiers.
    bool matches(int qtKey, Qt::KeyboardModifiers eventModifiers) const;
    bool matches(const QKeyEvent& event) const;
};

} // namespace penwick
