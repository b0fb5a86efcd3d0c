#include "ui/helper/HelperWickCardAccessible.h"

#include "kit/PaintedItemAccessible.h"
#include "ui/helper/HelperWickCardStrip.h"

#include <mutex>

namespace penwick {

namespace {

// One card, known by the template or collection it stands for: it stays valid while the strip
// shows that item, wherever the card moves when the list is refilled.
class CardAccessible final : public PaintedItemAccessible {
public:
    CardAccessible(HelperWickCardStrip* strip, const void* item)
        : PaintedItemAccessible(strip), m_item(item) {}

    int index() const override { return strip() ? strip()->rowOfCard(m_item) : -1; }

private:
    HelperWickCardStrip* strip() const { return static_cast<HelperWickCardStrip*>(host()); }

    QString itemText(int at, QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return strip()->cardAccessibleName(at);
        case QAccessible::Description:
            return strip()->cardAccessibleDescription(at);
        default:
            return {};
        }
    }
    QRect itemRect(int at) const override { return strip()->cardRect(at); }
    void addItemState(int at, QAccessible::State& state) const override {
        state.selectable = true;
        state.focusable = true;
        // The keyboard stays in the search field; the selected card is where its arrows point.
        state.selected = strip()->isCardSelected(at);
        state.focused = state.selected && strip()->keyboardOnCards();
        if (!strip()->isVisible() || strip()->cardRect(at).isEmpty()) {
            state.invisible = true;
            state.offscreen = true;
        }
    }
    QStringList itemActions(int) const override { return {pressAction()}; }
    void doItemAction(int at, const QString& name) override {
        if (name == pressAction())
            strip()->activateCard(at);
    }

    const void* m_item;
};

// The strip: a list whose children are the cards it shows now, one interface per item.
class CardStripAccessible final : public PaintedItemHostAccessible<const void*> {
public:
    explicit CardStripAccessible(HelperWickCardStrip* strip)
        : PaintedItemHostAccessible(strip, QAccessible::List) {}

    HelperWickCardStrip* strip() const { return static_cast<HelperWickCardStrip*>(widget()); }

    int childCount() const override { return strip()->count(); }

private:
    std::optional<const void*> keyAt(int index) const override {
        const void* item = strip()->cardItem(index);
        return item ? std::optional<const void*>(item) : std::nullopt;
    }
    PaintedItemAccessible* makeItem(const void* const& item) const override {
        return new CardAccessible(strip(), item);
    }
    int indexAt(const QPoint& local) const override {
        for (int row = 0; row < strip()->count(); ++row) {
            if (strip()->cardRect(row).contains(local))
                return row;
        }
        return -1;
    }
};

} // namespace

QAccessibleInterface* helperWickCardStripAccessibleFactory(const QString&, QObject* object) {
    if (auto* strip = qobject_cast<HelperWickCardStrip*>(object))
        return new CardStripAccessible(strip);
    return nullptr;
}

void forgetEarlyCardStripAccessible(QObject* strip) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(strip);
    if (current && !dynamic_cast<CardStripAccessible*>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}

void installHelperWickCardAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(helperWickCardStripAccessibleFactory); });
}

} // namespace penwick
