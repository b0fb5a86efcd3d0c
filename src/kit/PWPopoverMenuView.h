#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>

namespace penwick {

class PWPopoverMenuRow;

// The parts of every menu the kit shows: the container card, section headings, dividers and a
// height-limited scrolling body. Rows are PWPopoverMenuRow. None keeps state: an owner whose
// data changes builds the menu again.

// The menu card: its content stacked top to bottom on a white rounded card with a hairline
// border, at least 180 wide and as wide as its widest row, which every row then fills. For
// assistive technologies it is one group named by the menu label.
//
// The keyboard moves among its enabled rows (the menu never takes the focus: its panel passes
// it the keys): one row at a time is the current one, ringed and reported as the focus, and
// activating the menu activates it.
class PWPopoverMenuView final : public PWControl {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    PWPopoverMenuView(const QString& menuLabel, const QList<QWidget*>& content,
                      const PopoverMenuStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const PopoverMenuStyle& defaultStyle();
    static QString identifier() { return QStringLiteral("popoverMenu_container"); }

    const QString& menuLabel() const { return m_menuLabel; }
    const PopoverMenuStyle& style() const { return m_style; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The enabled rows, top to bottom, also those of a scrolling body.
    QList<PWPopoverMenuRow*> rows() const;
    PWPopoverMenuRow* currentRow() const { return m_current.data(); }
    // Makes `row` the current one (none with null), scrolled into view.
    void setCurrentRow(PWPopoverMenuRow* row);
    // Where the keyboard starts: the selected row, else the first.
    void setCurrentToStart();
    // Up and Down: the row `steps` away, wrapping round; from none, the first or the last.
    void moveCurrent(int steps);
    void moveToFirst();
    void moveToLast();
    // Type-ahead: the next row after the current one, wrapping round, whose label starts with
    // `prefix` (any case) becomes current; the current one itself when the prefix is still its
    // own. False when no row starts so.
    bool moveToPrefix(const QString& prefix);
    // Runs the current row's action; false when there is none.
    bool activateCurrent();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PopoverMenuStyle m_style;
    QString m_menuLabel;
    QPointer<PWPopoverMenuRow> m_current;
};

// A heading over a group of rows: the title in capitals, small and grey, in line with the text
// of rows without dot or icon.
class PWPopoverMenuSectionLabel final : public PWControl {
    Q_OBJECT
public:
    explicit PWPopoverMenuSectionLabel(const QString& title,
                                       const PopoverMenuSectionLabelStyle& style = defaultStyle(),
                                       QWidget* parent = nullptr);

    static const PopoverMenuSectionLabelStyle& defaultStyle();

    QString displayedText() const { return m_title.toUpper(); }
    QString accessibleText() const override { return displayedText(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PopoverMenuSectionLabelStyle m_style;
    QString m_title;
};

// A hairline between groups of rows, stopping short of the card's inner edges.
class PWPopoverMenuDivider final : public PWControl {
    Q_OBJECT
public:
    explicit PWPopoverMenuDivider(const PopoverMenuDividerStyle& style = defaultStyle(),
                                  QWidget* parent = nullptr);

    static const PopoverMenuDividerStyle& defaultStyle();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PopoverMenuDividerStyle m_style;
};

// A scrolling body for long lists: as high as its content up to `visibleRows` rows of 32, then
// it scrolls with a visible scroll bar.
class PWPopoverMenuScroll final : public QScrollArea {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    PWPopoverMenuScroll(int visibleRows, const QList<QWidget*>& content,
                        const PopoverMenuScrollStyle& style = defaultStyle(),
                        QWidget* parent = nullptr);

    static const PopoverMenuScrollStyle& defaultStyle();

    int visibleRows() const { return m_visibleRows; }
    int maximumBodyHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    const PopoverMenuScrollStyle m_style;
    int m_visibleRows;
};

} // namespace penwick
