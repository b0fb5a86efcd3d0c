#pragma once

#include "editor/core/EditorRules.h"
#include "editor/features/SlashCommandExtension.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace penwick {

// What the slash command menu shows: the items the extension offers for the query being typed,
// the query, and the highlighted row. The menu does no filtering of its own; each new set of
// items highlights the first row again. Up and Down move the highlight (wrapping round), Return
// chooses the highlighted row, Escape asks for the menu to be dismissed. Main thread only.
class SlashCommandMenuModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged BINDABLE bindableQuery)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY
                   selectedIndexChanged BINDABLE bindableSelectedIndex)
public:
    // The panel's top edge lies this far below the caret's rectangle.
    static constexpr qreal CaretGap = 4;

    explicit SlashCommandMenuModel(QObject* parent = nullptr);

    const QList<SlashCommandItem>& items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    QString query() const { return m_query; }
    QBindable<QString> bindableQuery() const { return &m_query; }
    // The query as the header shows it: between double quotation marks, or nothing.
    QString headerQuery() const;
    // -1 while there are no items.
    int selectedIndex() const { return m_selectedIndex; }
    // Clamped to the rows; ignored while there are none.
    void setSelectedIndex(int index);
    QBindable<int> bindableSelectedIndex() const { return &m_selectedIndex; }
    std::optional<SlashCommandItem> selectedItem() const;

    // New rows (and their query); the first row is highlighted.
    void setContents(const QList<SlashCommandItem>& items, const QString& query);
    // By `delta` rows, wrapping round at either end.
    void moveSelection(int delta);
    // Emits `chosen` for a row that exists.
    void choose(int index);
    // A key routed from the editor while the menu shows; true when the menu took it. Return
    // with no rows is not taken, so it goes on into the text.
    bool handleKey(SlashCommandExtension::MenuKey key);

    // Where the panel of `size` goes for a caret rectangle (screen coordinates, y downwards):
    // its left edge at the caret, its top edge CaretGap below the caret's bottom. Within a valid
    // `screen` (the available area of the caret's screen) it stays whole on it: with no room
    // below the caret it goes above, its bottom edge CaretGap above the caret's top, and it is
    // pulled left from the right edge. An invalid `screen` keeps it at the caret.
    static QRectF panelFrame(const QRectF& caretRect, const QSizeF& size,
                             const QRectF& screen = QRectF());

signals:
    void itemsChanged();
    void queryChanged();
    void selectedIndexChanged();
    // The row at `index` of items() was chosen.
    void chosen(int index);
    void dismissRequested();

private:
    QList<SlashCommandItem> m_items;
    Q_OBJECT_BINDABLE_PROPERTY(SlashCommandMenuModel, QString, m_query,
                               &SlashCommandMenuModel::queryChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SlashCommandMenuModel, int, m_selectedIndex, -1,
                                         &SlashCommandMenuModel::selectedIndexChanged)
};

} // namespace penwick
