#pragma once

#include "hotkeys/PWHotkeyAction.h"
#include "platform/input/PWKeyCombo.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <variant>

class QAction;

namespace penwick {

class UserDefaults;

// The store's answer for an action: a stored combination, switched off, or the default.
struct PWHotkeyBinding {
    enum class Kind { custom, disabled, useDefault };
    Kind kind = Kind::useDefault;
    PWKeyCombo combo; // for custom only

    static PWHotkeyBinding custom(PWKeyCombo c) { return {Kind::custom, c}; }
    static PWHotkeyBinding disabled() { return {Kind::disabled, {}}; }
    static PWHotkeyBinding useDefault() { return {Kind::useDefault, {}}; }

    friend bool operator==(const PWHotkeyBinding&, const PWHotkeyBinding&) = default;
};

// The user's hotkey bindings, read once from the user defaults key "PWHotkeyBindings": a map
// from action raw value to either the Boolean false (no hotkey for it) or the JSON text of a
// PWKeyCombo. Anything else means the action's default. Main thread only.
class PWHotkeyStore : public QObject {
    Q_OBJECT
public:
    static inline const QString DefaultsKey = QStringLiteral("PWHotkeyBindings");

    explicit PWHotkeyStore(const UserDefaults& defaults, QObject* parent = nullptr);

    const QVariantMap& overrides() const { return m_overrides; }
    // Replaces the bindings in memory (the shortcut recorder's way in) and runs
    // onBindingsChanged.
    void setOverrides(QVariantMap overrides);

    // Run when the bindings change; the hotkey manager re-registers through it.
    std::function<void()> onBindingsChanged;

    PWHotkeyBinding combo(PWHotkeyAction action) const;
    // The combinations to register: every action in declaration order, the default resolved,
    // switched-off actions left out.
    QList<std::pair<PWHotkeyAction, PWKeyCombo>> activeBindings() const;

    // Shows each action's combination as the shortcut of the menu item tagged for it (the
    // action's "pwMenuTag" property), searching `items` in order and each item's submenu
    // (`submenuItems`) before the next item. A switched-off action gets no shortcut.
    using SubmenuItems = std::function<QList<QAction*>(QAction*)>;
    static void applyMenuKeyEquivalent(const QList<QAction*>& items, const PWHotkeyStore& store,
                                       const SubmenuItems& submenuItems = {});
    // The name of the dynamic property that carries a menu item's tag.
    static constexpr const char* MenuTagProperty = "pwMenuTag";

signals:
    void overridesChanged();

private:
    void load(const UserDefaults& defaults);

    QVariantMap m_overrides;
};

} // namespace penwick
