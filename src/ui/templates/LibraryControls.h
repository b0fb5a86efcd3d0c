#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"
#include "kit/PWEmptyStateView.h"
#include "kit/PWSelectionToolbarView.h"
#include "ui/templates/LibraryActions.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// Small controls of the library screens, painted with the kit's tokens, and the slots that hold
// the kit's stateless selection toolbar and empty state.

namespace penwick {

struct DeleteConfirmation;

// The text buttons of the tiles' inline editors: "Cancel" in grey without chrome, "Save" and
// "Create" in white on the chosen colour, dimmed while they cannot be pressed.
class LibraryButton final : public PWControl {
    Q_OBJECT
public:
    enum class Look {
        // Grey text without chrome ("Cancel").
        plain,
        // White text on the given fill ("Save", "Create").
        filled,
    };

    LibraryButton(const QString& label, Look look, std::function<void()> action,
                  QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    void setFill(const QColor& fill);
    void setLabel(const QString& label);
    const QString& label() const { return m_label; }
    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    qreal focusRingRadius() const override;

private:
    QFont font() const;

    QString m_label;
    QString m_icon;
    Look m_look;
    QColor m_fill;
    std::function<void()> m_action;
};

// The slot of the kit's selection toolbar: the toolbar keeps no state, so a new one replaces the
// old whenever the selection or an action's condition changes.
class SelectionBar final : public QWidget {
    Q_OBJECT
public:
    SelectionBar(const QString& identifierPrefix, QWidget* parent = nullptr);

    void setContent(int selectedCount, bool allSelected, std::vector<SelectionActionItem> actions,
                    std::function<void()> onSelectAll, std::function<void()> onDeselectAll,
                    std::function<void()> onDone);
    PWSelectionToolbarView* toolbar() const { return m_toolbar; }

private:
    PWSelectionToolbarView* m_toolbar = nullptr;
};

// The slot of the kit's empty state, rebuilt when what it says changes.
class EmptyStateSlot final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateSlot(QWidget* parent = nullptr);

    void setContent(PWEmptyStateContent content);
    PWEmptyStateView* view() const { return m_view; }

private:
    PWEmptyStateView* m_view = nullptr;
};

// What the library shows while its templates are being read: a turning spinner and "Loading
// your templates…", centred. Never an empty library's message while the rows are not known.
class LibraryLoadingView final : public QWidget {
    Q_OBJECT
public:
    static QString text();
    explicit LibraryLoadingView(QWidget* parent = nullptr);
};

// Asks before a delete, in a window-modal box over `parent`: `ask`'s title, message and delete
// button, and Cancel, which is the default and has the focus, so Return and Escape keep what is
// asked about. `onDelete` runs when the delete button is pressed, `onCancel` (when given) when the
// box closes any other way. The box deletes itself when it closes.
QWidget* openDeleteConfirmation(QWidget* parent, const DeleteConfirmation& ask,
                                std::function<void()> onDelete,
                                std::function<void()> onCancel = {});

// The accent along a card's left side: the left edge with both left corners, as an open path,
// `inset` in from the card's edge (the arcs never below radius 0).
QPainterPath leftCornerStroke(qreal cornerRadius, qreal inset, qreal height);

} // namespace penwick
