#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPoint>

#include <functional>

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
    };

    explicit LibraryListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces every row; `describe` is asked lazily, only for rows that are read.
    void reset(int count, std::function<Row(int)> describe);
    // The rows' look changed, not their number.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_count;
    }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int m_count = 0;
    std::function<Row(int)> m_describe;
};

// The grid of the library's cards and tiles: adaptive columns at least `minimumColumnWidth`
// wide with `spacing` between them, rows of one fixed height, laid out lazily so ten thousand
// items open and scroll at once. Qt's selection is not used; the page gets the pointer's doings:
// clicks with the place inside the item (Return or Space on the current item counts as a click
// on its body), right-clicks, hovering, and a drag of an item with the
// items its pointer enters, the drop, and the end of the drag whatever the outcome. Content
// scrolled under the top edge fades out over its first 19 pixels.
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

    int m_itemHeight;
    int m_columns = 1;
    int m_hovered = -1;
    int m_pressedRow = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_lastEntered = -1;
    // The focus ring shows while the keyboard is in use here, not after a click.
    bool m_keyboardFocus = false;
};

} // namespace penwick
