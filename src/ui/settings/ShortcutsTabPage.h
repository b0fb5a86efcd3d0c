#pragma once

#include <QWidget>

namespace penwick {

class Scheduler;
class ShortcutBindingModel;
class PWHotkeyManager;

// The Shortcuts tab: the helper panel's global shortcut, shown as bound and recorded anew with
// the kit's recorder, and the fixed shortcut that saves the selection as a template.
class ShortcutsTabPage final : public QWidget {
    Q_OBJECT
public:
    // `helperShortcut` may be null: the row then shows the default combination, read-only.
    ShortcutsTabPage(ShortcutBindingModel* helperShortcut, PWHotkeyManager* manager,
                     Scheduler* scheduler, QWidget* parent = nullptr);
};

// A key caption: the text on a small light rounded tile with a hairline border.
QWidget* makeShortcutKeyCap(const QString& caption, QWidget* parent = nullptr);

} // namespace penwick
