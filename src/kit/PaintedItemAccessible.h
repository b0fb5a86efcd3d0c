#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace penwick {

// An item a widget paints itself (a card, a tile) with no QWidget of its own, as assistive
// technologies see it: a leaf whose parent is the widget's interface, placed where the widget
// draws it. The item is known by something that outlives its place (an identifier, a pointer),
// so it stays the same interface while the widget shows it, wherever it moves. Once the widget
// no longer shows it the item is invalid: no text, no rectangle, no actions. Subclasses answer
// for a place the item holds now.
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedItemAccessible(QWidget* host) : m_host(host) {}

    // The item's place among the host's items now, or -1 once the host is gone or no longer
    // shows it.
    virtual int index() const = 0;

    bool isValid() const override { return index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& name) const override { return name; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override;

protected:
    QWidget* host() const { return m_host.data(); }

    // The item at `at`, a place it holds now.
    virtual QString itemText(int at, QAccessible::Text t) const = 0;
    // Where the host paints it, in the host's coordinates; a null rectangle while it is not
    // laid out.
    virtual QRect itemRect(int at) const = 0;
    virtual void addItemState(int at, QAccessible::State& state) const = 0;
    virtual QStringList itemActions(int at) const = 0;
    virtual void doItemAction(int at, const QString& name) = 0;

private:
    QPointer<QWidget> m_host;
};

// The interface of a widget that paints items: its children are the items it shows now, made
// once per key and registered with QAccessible, and given back to the registry when this
// interface goes. Subclasses say which key stands at a place, make an item for a key and find
// the place under a point.
template <typename Key> class PaintedItemHostAccessible : public QAccessibleWidget {
public:
    PaintedItemHostAccessible(QWidget* host, QAccessible::Role role)
        : QAccessibleWidget(host, role) {}
    ~PaintedItemHostAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface* child(int index) const override {
        const std::optional<Key> key = keyAt(index);
        if (!key)
            return nullptr;
        const auto found = m_items.constFind(*key);
        if (found != m_items.constEnd())
            return QAccessible::accessibleInterface(*found);
        PaintedItemAccessible* item = makeItem(*key);
        m_items.insert(*key, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const QAccessible::Id id : std::as_const(m_items)) {
            if (QAccessible::accessibleInterface(id) == child)
                return static_cast<const PaintedItemAccessible*>(child)->index();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int at = indexAt(widget()->mapFromGlobal(QPoint(x, y)));
        return at < 0 ? nullptr : child(at);
    }

protected:
    // The key of the item at `index`, or nothing where the host shows none.
    virtual std::optional<Key> keyAt(int index) const = 0;
    virtual PaintedItemAccessible* makeItem(const Key& key) const = 0;
    // The place of the item under `local`, a point in the host's coordinates, or -1.
    virtual int indexAt(const QPoint& local) const = 0;

private:
    mutable QHash<Key, QAccessible::Id> m_items;
};

} // namespace penwick
