#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace penwick {

// One bulk action of the selection bar. Each action made gets a fresh id, so two actions with
// the same label stay apart in the bar.
struct PWSelectionAction {
    PWSelectionAction(QString label, QString icon, bool isDestructive, bool isEnabled,
                      std::function<void()> handler)
        : id(QUuid::createUuid()), label(std::move(label)), icon(std::move(icon)),
          isDestructive(isDestructive), isEnabled(isEnabled), handler(std::move(handler)) {}

    QUuid id;
    QString label;
    // A system symbol name drawn before the label.
    QString icon;
    bool isDestructive = false;
    // The owner's own condition; the bar also disables every action while nothing is selected.
    bool isEnabled = true;
    std::function<void()> handler;
};

// What the selection bar shows for a selection, decided without drawing anything.
namespace SelectionToolbarRules {
// An action can be pressed when something is selected and its owner allows it.
bool isActionEnabled(int selectedCount, const PWSelectionAction& action);
// Grey when disabled (also a destructive one), red when destructive, else the text colour.
QColor actionColor(bool enabled, bool destructive,
                   const SelectionToolbarStyle& style = SelectionToolbarStyle());
// Dividers in the bar: one between neighbouring actions and one before Done, always.
int dividerCount(int actionCount);
// "%1 selected" (no singular form).
QString countText(int selectedCount);
QString selectAllLabel(bool allSelected);
QString selectAllHint(bool allSelected);
} // namespace SelectionToolbarRules

// The bar a library screen shows while the user selects several items: a check box with the
// count that selects or deselects everything, the bulk actions pushed to the right with dividers
// between them, and Done. It keeps no state: the owner builds a new bar whenever the selection
// or an action's condition changes. Pressing the check box calls `onDeselectAll` when everything
// is selected, else `onSelectAll`; an enabled action calls its handler once; Done calls `onDone`.
class PWSelectionToolbarView final : public QWidget {
    Q_OBJECT
public:
    PWSelectionToolbarView(int selectedCount, bool allSelected, QList<PWSelectionAction> actions,
                           std::function<void()> onSelectAll, std::function<void()> onDeselectAll,
                           std::function<void()> onDone,
                           const SelectionToolbarStyle& style = defaultStyle(),
                           QWidget* parent = nullptr);

    static const SelectionToolbarStyle& defaultStyle();

    int selectedCount() const { return m_selectedCount; }
    bool allSelected() const { return m_allSelected; }
    PWControl* selectAllButton() const { return m_selectAll; }
    PWControl* doneButton() const { return m_done; }
    // The action buttons, in the actions' order.
    const QList<PWControl*>& actionButtons() const { return m_actionButtons; }
    // The button of the action with `id`, or null.
    PWControl* actionButton(const QUuid& id) const;
    // The colour the action button at `index` draws its symbol and label in.
    QColor actionButtonColor(int index) const;
    // The dividers laid out, left to right.
    const QList<QWidget*>& dividers() const { return m_dividers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SelectionToolbarStyle m_style;
    int m_selectedCount;
    bool m_allSelected;
    QList<PWSelectionAction> m_actions;
    PWControl* m_selectAll = nullptr;
    PWControl* m_done = nullptr;
    QList<PWControl*> m_actionButtons;
    QList<QWidget*> m_dividers;
};

} // namespace penwick
