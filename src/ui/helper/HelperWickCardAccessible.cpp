#include "ui/helper/HelperWickCardAccessible.h"

#include "ui/helper/HelperWickSearchView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <mutex>

namespace penwick {

namespace {

// One card, known by the template or collection it stands for: it stays valid while the strip
// shows that item, wherever the card moves when the list is refilled.
class CardAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CardAccessible(HelperWickCardStrip* strip, const void* item) : m_strip(strip), m_item(item) {}

    int row() const { return m_strip ? m_strip->rowOfCard(m_item) : -1; }

    bool isValid() const override { return row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_strip ? m_strip->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return m_strip ? QAccessible::queryAccessibleInterface(m_strip.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        const int at = row();
        if (at < 0)
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_strip->cardAccessibleName(at);
        case QAccessible::Description:
            return m_strip->cardAccessibleDescription(at);
        default:
            return {};
        }
    }

    QRect rect() const override {
        const QRect local = m_strip ? m_strip->cardRect(row()) : QRect();
        if (local.isEmpty())
            return {};
        return QRect(m_strip->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const int at = row();
        if (at < 0) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        // The keyboard stays in the search field; the selected card is where its arrows point.
        state.selected = m_strip->isCardSelected(at);
        state.focused = state.selected;
        if (!m_strip->isVisible() || m_strip->cardRect(at).isEmpty()) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        return isValid() ? QStringList{pressAction()} : QStringList();
    }
    QString localizedActionDescription(const QString& name) const override { return name; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        const int at = row();
        if (at >= 0 && name == pressAction())
            m_strip->activateCard(at);
    }

private:
    QPointer<HelperWickCardStrip> m_strip;
    const void* m_item;
};

// The strip: a list whose children are the cards it shows now. Card interfaces are made once
// per item and given back to the registry when the strip goes.
class CardStripAccessible final : public QAccessibleWidget {
public:
    explicit CardStripAccessible(HelperWickCardStrip* strip)
        : QAccessibleWidget(strip, QAccessible::List) {}
    ~CardStripAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_cards))
            QAccessible::deleteAccessibleInterface(id);
    }

    HelperWickCardStrip* strip() const { return static_cast<HelperWickCardStrip*>(widget()); }

    int childCount() const override { return strip()->count(); }
    QAccessibleInterface* child(int index) const override {
        const void* item = strip()->cardItem(index);
        if (!item)
            return nullptr;
        const auto found = m_cards.constFind(item);
        if (found != m_cards.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto* card = new CardAccessible(strip(), item);
        m_cards.insert(item, QAccessible::registerAccessibleInterface(card));
        return card;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_cards.constBegin(); it != m_cards.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return strip()->rowOfCard(it.key());
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = strip()->mapFromGlobal(QPoint(x, y));
        for (int row = 0; row < strip()->count(); ++row) {
            if (strip()->cardRect(row).contains(local))
                return child(row);
        }
        return nullptr;
    }

private:
    mutable QHash<const void*, QAccessible::Id> m_cards;
};

} // namespace

QAccessibleInterface* helperWickCardStripAccessibleFactory(const QString&, QObject* object) {
    if (auto* strip = qobject_cast<HelperWickCardStrip*>(object))
        return new CardStripAccessible(strip);
    return nullptr;
}

void installHelperWickCardAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(helperWickCardStripAccessibleFactory); });
}

} // namespace penwick
