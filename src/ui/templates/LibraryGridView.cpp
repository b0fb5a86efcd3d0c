#include "ui/templates/LibraryGridView.h"

#include "kit/KeyboardFocus.h"
#include "kit/KitPainter.h"
#include "ui/templates/LibraryGridAccessible.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace penwick {

void LibraryListModel::reset(int count, std::function<Row(int)> describe,
                             std::function<QString(int)> keyOf) {
    beginResetModel();
    m_count = std::max(count, 0);
    m_describe = std::move(describe);
    m_keyOf = std::move(keyOf);
    m_rows.reset();
    endResetModel();
}

LibraryListModel::Row LibraryListModel::describe(int row) const {
    if (row < 0 || row >= m_count || !m_describe)
        return {};
    return m_describe(row);
}

QString LibraryListModel::keyOf(int row) const {
    if (row < 0 || row >= m_count)
        return {};
    return m_keyOf ? m_keyOf(row) : QString::number(row);
}

int LibraryListModel::rowOf(const QString& key) const {
    if (!m_rows) {
        m_rows.emplace();
        m_rows->reserve(m_count);
        for (int row = 0; row < m_count; ++row)
            m_rows->insert(keyOf(row), row);
    }
    return m_rows->value(key, -1);
}

void LibraryListModel::refresh() {
    if (m_count > 0) {
        Q_EMIT dataChanged(index(0), index(m_count - 1));
    }
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count || !m_describe) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_describe(index.row()).accessibleName;
    case Qt::AccessibleDescriptionRole:
        return m_describe(index.row()).accessibleDescription;
    case Qt::ToolTipRole:
        return {};
    case Qt::UserRole:
        return m_describe(index.row()).identifier;
    default:
        return {};
    }
}

LibraryGridView::LibraryGridView(int itemHeight, QWidget* parent)
    // The grid's own accessible interface is known before Qt's list could be made for it.
    : QListView((installLibraryGridAccessibility(), parent)), m_itemHeight(itemHeight) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setViewportMargins(24 - spacing / 2, 14, 24 - spacing / 2, 0);
    KeyboardFocus::setDrawsOwnFocusRing(*this);
    relayout();
}

void LibraryGridView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    auto* list = qobject_cast<LibraryListModel*>(model);
    if (!list)
        return;
    connect(list, &QAbstractItemModel::modelReset, this, [this, list] {
        const int row = m_currentKey.isEmpty() ? -1 : list->rowOf(m_currentKey);
        if (row < 0)
            return;
        // The same card as before: nothing new to tell.
        m_quietCurrent = true;
        selectionModel()->setCurrentIndex(list->index(row), QItemSelectionModel::NoUpdate);
        m_quietCurrent = false;
    });
}

LibraryListModel* LibraryGridView::listModel() const {
    return qobject_cast<LibraryListModel*>(model());
}

QRect LibraryGridView::itemRectInView(int row) const {
    const QRect rect = itemRect(row);
    return rect.isValid() ? rect.translated(viewport()->pos()) : QRect();
}

std::optional<LibraryGridView::CardButton> LibraryGridView::keyboardButton() const {
    if (!hasFocus() || !cardButtons)
        return std::nullopt;
    for (const CardButton& button : cardButtons()) {
        if (button.keyboardOn)
            return button;
    }
    return std::nullopt;
}

int LibraryGridView::keyboardRow() const {
    if (!hasFocus() || !currentIndex().isValid() || keyboardButton())
        return -1;
    return currentIndex().row();
}

void LibraryGridView::setKeyboardRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    setCurrentIndex(model()->index(row, 0));
    scrollTo(currentIndex());
}

void LibraryGridView::announceKeyboardPlace() {
    viewport()->update();
    if (hasFocus())
        announceLibraryGridFocus(*this);
}

void LibraryGridView::updateCard(int row) {
    // The card and its ring reach past the cell QListView repaints by half the spacing.
    const QRect rect = itemRect(row);
    if (rect.isValid())
        viewport()->update(rect.adjusted(-2, -2, 2, 2));
}

void LibraryGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QListView's own reports the list's child by its visual index; the grid tells its own.
    QAbstractItemView::currentChanged(current, previous);
    // Kept by what it stands for now, while the page's rows and the model agree: by the time the
    // model resets, the page already holds the new rows.
    if (current.isValid() && listModel())
        m_currentKey = listModel()->keyOf(current.row());
    if (previous.isValid())
        updateCard(previous.row());
    if (current.isValid())
        updateCard(current.row());
    if (current.isValid() && hasFocus() && !m_quietCurrent)
        announceLibraryGridFocus(*this);
}

QRect LibraryGridView::visualRect(const QModelIndex& index) const {
    // Assistive technologies take a cell whose rectangle lies inside its view for one on screen,
    // also on a hidden page; a view hidden in a shown window places no cell, so that a screen
    // reader does not read the library from under another page.
    if (!isVisible() && window()->isVisible())
        return {};
    return QListView::visualRect(index);
}

QRect LibraryGridView::itemRect(int row) const {
    const QRect cell = visualRect(model() ? model()->index(row, 0) : QModelIndex());
    if (!cell.isValid()) {
        return {};
    }
    return QRect(QPoint(cell.left() + spacing / 2, cell.top()), cardSize());
}

int LibraryGridView::rowAt(QPoint viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid() || !itemRect(index.row()).contains(viewportPos)) {
        return -1;
    }
    return index.row();
}

void LibraryGridView::relayout() {
    // The width QListView lays out in: the viewport without scroll bars, less the room it keeps
    // for a vertical scroll bar.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int width = std::max(maximumViewportSize().width() - extent - 1, 1);
    m_columns = std::max(1, width / (minimumColumnWidth + spacing));
    const int cell = width / m_columns;
    const QSize grid(cell, m_itemHeight + spacing);
    if (gridSize() != grid) {
        setGridSize(grid);
        if (onLayoutChanged) {
            onLayoutChanged();
        }
    }
}

void LibraryGridView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    relayout();
}

void LibraryGridView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    // Laid out as it appears, not from inside its first paint, where the layout's own repaint
    // would draw every cell a second time.
    executeDelayedItemsLayout();
}

void LibraryGridView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    if (onLayoutChanged) {
        onLayoutChanged();
    }
}

void LibraryGridView::setHovered(int row) {
    if (row == m_hovered) {
        return;
    }
    const int old = m_hovered;
    m_hovered = row;
    if (onHover) {
        if (old >= 0) {
            onHover(old, false);
        }
        if (row >= 0) {
            onHover(row, true);
        }
    }
    const bool pointing = row >= 0 && (!pointsAt || pointsAt(row));
    viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void LibraryGridView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    const bool ring = m_keyboardFocus && keyboardRow() >= 0;
    const bool scrolled = verticalScrollBar()->value() > 0;
    if (!ring && !scrolled) {
        return;
    }
    QPainter painter(viewport());
    if (ring) {
        // The card that Return opens and the arrows move from.
        painter.setRenderHint(QPainter::Antialiasing);
        KitPainter::paintFocusRing(painter, itemRect(currentIndex().row()), cardRadius);
    }
    if (!scrolled) {
        return;
    }
    // The top fade: the background painted over the content, opaque at the edge and gone 19
    // pixels down.
    const QColor background = palette().color(QPalette::Window);
    QLinearGradient fade(0, 0, 0, 19);
    fade.setColorAt(0, background);
    QColor clear = background;
    clear.setAlpha(0);
    fade.setColorAt(1, clear);
    painter.fillRect(QRect(0, 0, viewport()->width(), 19), fade);
}

void LibraryGridView::mousePressEvent(QMouseEvent* event) {
    if (m_keyboardFocus) {
        m_keyboardFocus = false;
        viewport()->update();
    }
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (row >= 0 && onRightClick) {
            onRightClick(row);
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressedRow = row;
        m_pressPos = event->position().toPoint();
    }
    event->accept();
}

void LibraryGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && m_pressedRow >= 0 && !m_dragging &&
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = m_pressedRow;
        m_pressedRow = -1;
        if (canDragRow && canDragRow(row)) {
            startDragOf(row);
            return;
        }
    }
    setHovered(rowAt(pos));
    event->accept();
}

void LibraryGridView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos);
    if (event->button() == Qt::LeftButton && row >= 0 && row == m_pressedRow && onClick) {
        onClick(row, pos - itemRect(row).topLeft());
    }
    m_pressedRow = -1;
    event->accept();
}

void LibraryGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is two clicks: the second one toggles again, as a click does.
    mousePressEvent(event);
}

void LibraryGridView::focusInEvent(QFocusEvent* event) {
    // Qt tells the focus of the grid itself right after, which goes out as its current card's:
    // a first current card set here is not told twice.
    m_quietCurrent = true;
    QListView::focusInEvent(event);
    m_quietCurrent = false;
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::ShortcutFocusReason ||
                      (reason == Qt::OtherFocusReason && KeyboardFocus::keyboardInUse());
    viewport()->update();
}

void LibraryGridView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update();
}

void LibraryGridView::keyPressEvent(QKeyEvent* event) {
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
        viewport()->update();
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row >= 0 && onCardKey && onCardKey(row, *event)) {
        event->accept();
        return;
    }
    if (((key == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
         (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) &&
        row >= 0 && onContextMenuKey) {
        onContextMenuKey(row);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        currentIndex().isValid() && onClick) {
        // The keyboard activates the current item as a click on its body does.
        onClick(currentIndex().row(), QPoint(-1, -1));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void LibraryGridView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    setHovered(-1);
}

void LibraryGridView::startDragOf(int row) {
    if (onDragStart) {
        onDragStart(row);
    }
    const QRect rect = itemRect(row);
    QPixmap preview(rect.size() * devicePixelRatioF());
    preview.setDevicePixelRatio(devicePixelRatioF());
    preview.fill(Qt::transparent);
    {
        QPainter painter(&preview);
        QStyleOptionViewItem option;
        // The delegate insets the cell by half the spacing; this cell starts that far left.
        option.rect = QRect(QPoint(-spacing / 2, 0), rect.size());
        option.state = QStyle::State_Enabled;
        itemDelegate()->paint(&painter, option, model()->index(row, 0));
    }
    auto* mime = new QMimeData;
    mime->setText(dragText ? dragText(row) : QString());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(preview);
    drag->setHotSpot(m_pressPos - rect.topLeft());
    m_dragging = true;
    m_lastEntered = -1;
    QPointer<LibraryGridView> self(this);
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    if (!self) {
        return;
    }
    m_dragging = false;
    m_lastEntered = -1;
    // Dropped on a target or not, released outside or cancelled: the drag is over.
    if (onDragEnd) {
        onDragEnd();
    }
    setHovered(rowAt(viewport()->mapFromGlobal(QCursor::pos())));
}

void LibraryGridView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText() && acceptsDrops && acceptsDrops()) {
        m_lastEntered = -1;
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void LibraryGridView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText() || !acceptsDrops || !acceptsDrops()) {
        event->ignore();
        return;
    }
    const int row = rowAt(event->position().toPoint());
    if (row != m_lastEntered) {
        m_lastEntered = row;
        if (row >= 0 && onDragEnter) {
            onDragEnter(row);
        }
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void LibraryGridView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_lastEntered = -1;
    event->accept();
}

void LibraryGridView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText() || !acceptsDrops || !acceptsDrops()) {
        event->ignore();
        return;
    }
    m_lastEntered = -1;
    if (onDrop) {
        onDrop();
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace penwick
