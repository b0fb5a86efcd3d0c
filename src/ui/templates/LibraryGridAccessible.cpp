#include "ui/templates/LibraryGridAccessible.h"

#include "kit/KeyboardFocus.h"
#include "kit/PaintedItemAccessible.h"
#include "ui/templates/LibraryGridView.h"

#include <mutex>

namespace penwick {

namespace {

const QString kCardPrefix = QStringLiteral("card:");
const QString kButtonPrefix = QStringLiteral("button:");

QList<LibraryGridView::CardButton> buttonsOf(const LibraryGridView& grid) {
    return grid.cardButtons ? grid.cardButtons() : QList<LibraryGridView::CardButton>{};
}

// A menu over the grid has the keyboard: no card of it has the focus meanwhile.
bool keyboardInMenu() {
    return KeyboardFocus::keyboardPlaceElsewhere() != nullptr;
}

int rowCount(const LibraryGridView& grid) {
    return grid.model() ? grid.model()->rowCount() : 0;
}

// A card that is scrolled out of the grid's view is not on screen.
void markOffscreen(const LibraryGridView& grid, const QRect& rect, QAccessible::State& state) {
    if (!rect.isValid() || !rect.intersects(grid.viewport()->geometry())) {
        state.invisible = true;
        state.offscreen = true;
    }
}

// One card, known by what it stands for, so it stays the same element while the grid shows it.
class CardElement final : public PaintedItemAccessible {
public:
    CardElement(LibraryGridView* grid, QString key)
        : PaintedItemAccessible(grid), m_key(std::move(key)) {}

    int index() const override {
        const LibraryGridView* g = grid();
        return g && g->listModel() ? g->listModel()->rowOf(m_key) : -1;
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

private:
    LibraryGridView* grid() const { return static_cast<LibraryGridView*>(host()); }

    QString itemText(int at, QAccessible::Text t) const override {
        const LibraryListModel::Row row = grid()->listModel()->describe(at);
        switch (t) {
        case QAccessible::Name:
            return row.accessibleName;
        case QAccessible::Description:
            return row.accessibleDescription;
        default:
            return {};
        }
    }
    QRect itemRect(int at) const override { return grid()->itemRectInView(at); }
    void addItemState(int at, QAccessible::State& state) const override {
        state.focusable = true;
        state.selectable = true;
        state.selected = grid()->listModel()->describe(at).selected;
        state.focused = grid()->keyboardRow() == at && !keyboardInMenu();
        markOffscreen(*grid(), itemRect(at), state);
    }
    QStringList itemActions(int at) const override {
        QStringList names{pressAction()};
        if (grid()->onContextMenuKey)
            names.append(showMenuAction());
        if (grid()->cardActions)
            names.append(grid()->cardActions(at));
        return names;
    }
    void doItemAction(int at, const QString& name) override {
        LibraryGridView* g = grid();
        if (name == pressAction()) {
            if (g->onClick)
                g->onClick(at, QPoint(-1, -1));
        } else if (name == showMenuAction()) {
            if (g->onContextMenuKey)
                g->onContextMenuKey(at);
        } else if (g->onCardAction) {
            g->onCardAction(at, name);
        }
    }

    QString m_key;
};

// A button painted over a card (Edit, Copy), an element of the list while it shows.
class ButtonElement final : public PaintedItemAccessible {
public:
    ButtonElement(LibraryGridView* grid, QString key)
        : PaintedItemAccessible(grid), m_key(std::move(key)) {}

    int index() const override {
        const LibraryGridView* g = grid();
        if (!g)
            return -1;
        const QList<LibraryGridView::CardButton> buttons = buttonsOf(*g);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (buttons.at(i).key == m_key)
                return rowCount(*g) + int(i);
        }
        return -1;
    }

private:
    LibraryGridView* grid() const { return static_cast<LibraryGridView*>(host()); }

    std::optional<LibraryGridView::CardButton> button(int at) const {
        const QList<LibraryGridView::CardButton> buttons = buttonsOf(*grid());
        const qsizetype i = at - rowCount(*grid());
        return i >= 0 && i < buttons.size() ? std::optional(buttons.at(i)) : std::nullopt;
    }
    QString itemText(int at, QAccessible::Text t) const override {
        const auto shown = button(at);
        return shown && t == QAccessible::Name ? shown->name : QString();
    }
    QRect itemRect(int at) const override {
        const auto shown = button(at);
        if (!shown)
            return {};
        const QRect card = grid()->itemRectInView(shown->row);
        if (!card.isValid())
            return {};
        return shown->rect.translated(card.topLeft()).toAlignedRect();
    }
    void addItemState(int at, QAccessible::State& state) const override {
        const auto shown = button(at);
        state.focusable = true;
        state.focused = shown && shown->keyboardOn && grid()->hasFocus() && !keyboardInMenu();
        markOffscreen(*grid(), itemRect(at), state);
    }
    QStringList itemActions(int) const override { return {pressAction()}; }
    void doItemAction(int at, const QString& name) override {
        const auto shown = button(at);
        if (shown && name == pressAction() && grid()->pressCardButton)
            grid()->pressCardButton(shown->key);
    }

    QString m_key;
};

class GridAccessible final : public PaintedItemHostAccessible<QString> {
public:
    explicit GridAccessible(LibraryGridView* grid)
        : PaintedItemHostAccessible(grid, QAccessible::List) {}

    LibraryGridView* grid() const { return static_cast<LibraryGridView*>(widget()); }

    int childCount() const override { return paintedCount() + int(forms().size()); }
    // After the painted elements, the widgets shown over the cards (the form that names a
    // collection), which are the grid's viewport's and no card's.
    QAccessibleInterface* child(int index) const override {
        const int painted = paintedCount();
        if (index < painted)
            return PaintedItemHostAccessible::child(index);
        const QList<QWidget*> shown = forms();
        return index - painted < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown.at(index - painted))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* element) const override {
        const qsizetype form = forms().indexOf(element ? element->object() : nullptr);
        return form >= 0 ? paintedCount() + int(form)
                         : PaintedItemHostAccessible::indexOfChild(element);
    }
    QAccessible::State state() const override {
        QAccessible::State state = PaintedItemHostAccessible::state();
        // The focus is on the card the keyboard is on, not on the list around it.
        if (focusChild() || keyboardInMenu())
            state.focused = false;
        return state;
    }
    QAccessibleInterface* focusChild() const override {
        const LibraryGridView* g = grid();
        if (!g->hasFocus() || keyboardInMenu())
            return nullptr;
        const QList<LibraryGridView::CardButton> buttons = buttonsOf(*g);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (buttons.at(i).keyboardOn)
                return child(rowCount(*g) + int(i));
        }
        const int row = g->keyboardRow();
        return row >= 0 ? child(row) : nullptr;
    }

private:
    int paintedCount() const { return rowCount(*grid()) + int(buttonsOf(*grid()).size()); }
    QList<QWidget*> forms() const {
        QList<QWidget*> shown;
        for (QObject* object : grid()->viewport()->children()) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && !widget->isWindow() && !widget->isHidden())
                shown.append(widget);
        }
        return shown;
    }

    std::optional<QString> keyAt(int index) const override {
        const LibraryGridView* g = grid();
        const int rows = rowCount(*g);
        if (index >= 0 && index < rows)
            return kCardPrefix + g->listModel()->keyOf(index);
        const QList<LibraryGridView::CardButton> buttons = buttonsOf(*g);
        if (index >= rows && index - rows < buttons.size())
            return kButtonPrefix + buttons.at(index - rows).key;
        return std::nullopt;
    }
    PaintedItemAccessible* makeItem(const QString& key) const override {
        if (key.startsWith(kButtonPrefix))
            return new ButtonElement(grid(), key.mid(kButtonPrefix.size()));
        return new CardElement(grid(), key.mid(kCardPrefix.size()));
    }
    int indexAt(const QPoint& local) const override {
        const LibraryGridView* g = grid();
        const QList<LibraryGridView::CardButton> buttons = buttonsOf(*g);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const QRect card = g->itemRectInView(buttons.at(i).row);
            if (card.isValid() && buttons.at(i).rect.translated(card.topLeft()).contains(local))
                return rowCount(*g) + int(i);
        }
        return g->rowAt(local - g->viewport()->pos());
    }
};

QAccessibleInterface* libraryGridAccessibleFactory(const QString&, QObject* object) {
    if (auto* grid = qobject_cast<LibraryGridView*>(object))
        return new GridAccessible(grid);
    return nullptr;
}

} // namespace

void installLibraryGridAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(libraryGridAccessibleFactory); });
}

void announceLibraryGridFocus(LibraryGridView& grid) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleInterface* place = list ? list->focusChild() : nullptr;
    if (!place)
        return;
    QAccessibleEvent event(place, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace penwick
