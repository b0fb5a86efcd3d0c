#pragma once

#include "ui/design/KitStyles.h"
#include "ui/design/PWControl.h"
#include "ui/templates/LibraryActions.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

// Small controls of the library screens, painted with the kit's tokens. They stand in for the
// kit's buttons, new-item button, colour slider, selection bar and empty state until those are
// part of the kit; each names the kit control that replaces it.

namespace penwick {

// A text button with an optional leading icon. Replaced by PWButton, PWBackButton and
// PWNewItemButton.
class LibraryButton final : public PWControl {
    Q_OBJECT
public:
    enum class Look {
        // White on a dark pill ("New Template", the empty state's call to action).
        primary,
        // Dark text on a white outlined square ("Back").
        outlined,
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

// The palette bar with a round thumb; a press or a drag sets the fraction. Replaced by
// PWColorSliderBar.
class PaletteSlider final : public PWControl {
    Q_OBJECT
public:
    PaletteSlider(qreal barHeight, qreal thumbSize, QWidget* parent = nullptr);

    qreal fraction() const { return m_fraction; }
    void setFraction(qreal fraction);
    QSize sizeHint() const override;

Q_SIGNALS:
    void fractionChanged(qreal fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setFromX(qreal x);

    qreal m_barHeight;
    qreal m_thumbSize;
    qreal m_fraction = 0.5;
};

// The bar of a selection: the count with select all / deselect all, the bulk actions and Done.
// Rebuilt by its owner whenever the selection changes. Replaced by PWSelectionToolbarView.
class SelectionBar final : public QWidget {
    Q_OBJECT
public:
    SelectionBar(const QString& identifierPrefix, QWidget* parent = nullptr);

    void setContent(int selectedCount, bool allSelected, std::vector<SelectionActionItem> actions,
                    std::function<void()> onSelectAll, std::function<void()> onDeselectAll,
                    std::function<void()> onDone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_prefix;
    std::vector<SelectionActionItem> m_actions;
};

// An icon over a halo, a headline, a message and an optional call to action. Replaced by
// PWEmptyStateView.
class EmptyStateWidget final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateWidget(QWidget* parent = nullptr);

    void setContent(const QString& icon, const QString& headline, const QString& message,
                    const QString& ctaLabel, std::function<void()> ctaAction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QLabel* m_headline = nullptr;
    QLabel* m_message = nullptr;
    LibraryButton* m_cta = nullptr;
    std::function<void()> m_ctaAction;
};

// The accent along a card's left side: the left edge with both left corners, as an open path,
// `inset` in from the card's edge (the arcs never below radius 0).
QPainterPath leftCornerStroke(qreal cornerRadius, qreal inset, qreal height);

} // namespace penwick
