#pragma once

#include "hotkeys/PWHotkeyAction.h"
#include "platform/input/PWKeyCombo.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace penwick {

class KeyGrabber;
class PWHotkeyManager;
class PWHotkeyStore;
class UserDefaults;

// The global shortcut of one hotkey action as the Shortcuts tab changes it: what is bound now,
// whether a new combination can be had, and binding it so that it is registered at once and
// read again at the next start. A combination another program holds (on many desktops the
// window menu holds Alt+Space) is refused with the reason and the old binding stays. Main thread
// only.
class ShortcutBindingModel final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        PWHotkeyStore* store = nullptr;
        PWHotkeyManager* manager = nullptr; // may be absent: nothing reports a lost grab then
        KeyGrabber* grabber = nullptr;      // may be absent: nothing is probed
        UserDefaults* defaults = nullptr;
    };

    ShortcutBindingModel(PWHotkeyAction action, Dependencies dependencies,
                         QObject* parent = nullptr);

    // The combination bound now, or none when the action is switched off.
    std::optional<PWKeyCombo> combo() const;
    // How the combination reads in a sentence ("Ctrl+Alt+H"); empty when none is bound.
    QString comboText() const;
    // Why `combo` cannot be bound, or nothing; a reason is kept in `refusal` until the next bind.
    std::optional<QString> check(const PWKeyCombo& combo);
    // Binds `combo` (none switches the action off), stores it and registers it.
    void bind(const std::optional<PWKeyCombo>& combo);

    // Why the bound combination is not registered ("Alt+Space is used by your desktop —
    // choose another shortcut for HelperWick"), for as long as it is not.
    std::optional<QString> problem() const;
    // The last combination refused, and why ("Shortcut taken by another program: Ctrl+Alt+J").
    const std::optional<QString>& refusal() const { return m_refusal; }

Q_SIGNALS:
    void changed();

private:
    PWHotkeyAction m_action;
    Dependencies m_d;
    std::optional<QString> probe(const PWKeyCombo& combo) const;

    std::optional<QString> m_refusal;
};

} // namespace penwick
