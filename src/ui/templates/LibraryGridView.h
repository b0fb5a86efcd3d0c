#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPoint>

#include <functional>
#include <optional>

class QKeyEvent;

namespace penwick {

// A list model whose rows the owning page describes: the page keeps the items, the model only
// tells the view how many there are and what assistive technologies read.
class LibraryListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        QString accessibleName;
        QString accessibleDescription;
        QString identifier;
        bool selected = false;
    };

    explicit LibraryListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces every row; `describe` is asked lazily, only for rows that are read. `keyOf` names
    // what a row stands for (a template, a collection), so that assistive technologies keep one
    // element for it wherever it moves; the row number when absent.
    void reset(int count, std::function<Row(int)> describe, std::function<QString(int)> keyOf = {});
    // The rows' look changed, not their number.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_count;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    Row describe(int row) const;

    QString keyOf(int row) const;
    // The row that stands for `key` now, or -1.
    int rowOf(const QString& key) const;

private:
    int m_count = 0;
    std::function<Row(int)> m_describe;
    std::function<QString(int)> m_keyOf;
    // Made when first asked after a reset.
    mutable std::optional<QHash<QString, int>> m_rows;
};

// The grid of the library's cards and tiles: adaptive columns at least `minimumColumnWidth`
// wide with `spacing` between them, rows of one fixed height, laid out lazily so ten thousand
// items open and scroll at once. Qt's selection is not used; the page gets the pointer's doings:
// clicks with the place inside the item (Return or Space on the current item counts as a click
// on its body), right-clicks, hovering, and a drag of an item with the
// items its pointer enters, the drop, and the end of the drag whatever the outcome. Content
// scrolled under the top edge fades out over its first 19 pixels.
//
// The keyboard: the arrows move the current card, Return and Space click it, Shift+F10 and the
// Menu key ask for its context menu; a card can hold buttons of its own that take the keyboard
// (a template card's Edit and Copy). Assistive technologies see each card, and each such button
// while it shows, as an element of the list, with the focus on the one the keyboard is on.
class LibraryGridView final : public QListView {
    Q_OBJECT
public:
    explicit LibraryGridView(int itemHeight, QWidget* parent = nullptr);

    int itemHeight() const { return m_itemHeight; }
    int columnCount() const { return m_columns; }
    // The size of every card: a grid cell without the spacing.
    QSize cardSize() const {
        return QSize(std::max(gridSize().width() - spacing, 1), m_itemHeight);
    }
    // The card's own rectangle in the viewport: the grid cell without the spacing.
    QRect itemRect(int row) const;
    int rowAt(QPoint viewportPos) const;
    int hoveredRow() const { return m_hovered; }
    QRect visualRect(const QModelIndex& index) const override;
    // The current card is kept across a reset of the model, by what it stands for.
    void setModel(QAbstractItemModel* model) override;

    std::function<void(int row, QPoint inItem)> onClick;
    std::function<void(int row)> onRightClick;
    std::function<void(int row, bool inside)> onHover;
    std::function<bool(int row)> canDragRow;
    std::function<void(int row)> onDragStart;
    std::function<QString(int row)> dragText;
    std::function<bool()> acceptsDrops;
    std::function<void(int row)> onDragEnter;
    std::function<void()> onDrop;
    std::function<void()> onDragEnd;
    // Whether hovering `row` shows the pointing hand (a clickable card outside selection mode).
    std::function<bool(int row)> pointsAt;
    // Called after a change of the item size or the columns.
    std::function<void()> onLayoutChanged;
    // Shift+F10 or the Menu key on the current card.
    std::function<void(int row)> onContextMenuKey;
    // A key on the current card before the grid's own handling (an open overlay takes the
    // arrows); true when it was used.
    std::function<bool(int row, const QKeyEvent& key)> onCardKey;

    // A button painted over a card that takes the keyboard: its own element while it shows.
    struct CardButton {
        QString key;
        QString name;
        // In the card's coordinates.
        QRectF rect;
        int row = -1;
        bool keyboardOn = false;
    };
    std::function<QList<CardButton>()> cardButtons;
    std::function<void(const QString& key)> pressCardButton;
    // What assistive technologies may do to a card besides pressing it and opening its menu.
    std::function<QStringList(int row)> cardActions;
    std::function<void(int row, const QString& action)> onCardAction;

    LibraryListModel* listModel() const;
    // A card's rectangle in the grid widget's own coordinates (not the viewport's).
    QRect itemRectInView(int row) const;
    // The card the keyboard is on: the current one while the grid has the focus and no button
    // of it has the keyboard; else -1.
    int keyboardRow() const;
    // The button the keyboard is on, if any.
    std::optional<CardButton> keyboardButton() const;
    // Tells assistive technologies where the keyboard is now, after a button took it or gave it
    // back.
    void announceKeyboardPlace();
    // Puts the keyboard on `row`, as the arrows do.
    void setKeyboardRow(int row);

    // The corner radius of the cards, which the keyboard's focus ring follows.
    qreal cardRadius = 12;

    static constexpr int minimumColumnWidth = 240;
    static constexpr int spacing = 14;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void setHovered(int row);
    void startDragOf(int row);
    void updateCard(int row);

    int m_itemHeight;
    int m_columns = 1;
    int m_hovered = -1;
    int m_pressedRow = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_lastEntered = -1;
    // The focus ring shows while the keyboard is in use here, not after a click.
    bool m_keyboardFocus = false;
    // What the current card stands for, to find it again after the model is reset.
    QString m_currentKey;
    // A change of the current card that is not told: the same card again after a reset, or the
    // first one on focus-in, which Qt's own focus event tells.
    bool m_quietCurrent = false;
};

} // namespace penwick
