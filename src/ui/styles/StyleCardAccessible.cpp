#include "ui/styles/StyleCardAccessible.h"

#include "kit/PaintedItemAccessible.h"
#include "model/Style.h"
#include "styles/StyleCardDisplay.h"
#include "ui/styles/StyleCardGrid.h"

#include <mutex>

namespace penwick {

namespace {

// One card, known by its style's identifier: it stays valid while the grid shows that style,
// wherever the card moves.
class StyleCardAccessible final : public PaintedItemAccessible {
public:
    StyleCardAccessible(StyleCardGrid* grid, PersistentIdentifier id)
        : PaintedItemAccessible(grid), m_id(std::move(id)) {}

    int index() const override { return grid() ? grid()->indexOf(m_id) : -1; }

private:
    StyleCardGrid* grid() const { return static_cast<StyleCardGrid*>(host()); }
    const std::shared_ptr<Style>& style(int at) const { return grid()->styles()[std::size_t(at)]; }

    QString itemText(int at, QAccessible::Text t) const override {
        const StyleCardDisplay display(*style(at));
        switch (t) {
        case QAccessible::Name: {
            const QString title =
                display.name.isEmpty() ? QStringLiteral("Untitled") : display.name;
            const QString count = display.sampleCount == 1
                                      ? QStringLiteral("1 sample")
                                      : QStringLiteral("%1 samples").arg(display.sampleCount);
            return title + QStringLiteral(", ") + count + QStringLiteral(", in ") +
                   display.collectionName;
        }
        case QAccessible::Description:
            if (!grid()->isSelectionMode()) {
                return QStringLiteral(
                    "Double-tap to open. Use the Actions rotor to duplicate or delete.");
            }
            return QStringLiteral("Double-tap to %1. Use Actions rotor for bulk operations.")
                .arg(grid()->isSelected(m_id) ? QStringLiteral("deselect")
                                              : QStringLiteral("select"));
        default:
            return {};
        }
    }
    QRect itemRect(int at) const override { return grid()->cardRect(at); }
    void addItemState(int, QAccessible::State& state) const override {
        if (grid()->isSelectionMode()) {
            state.selectable = true;
            state.selected = grid()->isSelected(m_id);
        }
    }
    QStringList itemActions(int) const override {
        if (grid()->isSelectionMode()) {
            return {grid()->isSelected(m_id) ? QStringLiteral("Deselect")
                                             : QStringLiteral("Select")};
        }
        return {pressAction(), QStringLiteral("Duplicate"), QStringLiteral("Delete")};
    }
    void doItemAction(int at, const QString& name) override {
        // A copy: a signal's receiver may replace the grid's styles.
        const std::shared_ptr<Style> shown = style(at);
        if (name == pressAction() || name == QStringLiteral("Select") ||
            name == QStringLiteral("Deselect")) {
            Q_EMIT grid()->cardClicked(shown);
        } else if (name == QStringLiteral("Duplicate") && !grid()->isSelectionMode()) {
            Q_EMIT grid()->duplicateRequested(shown);
        } else if (name == QStringLiteral("Delete") && !grid()->isSelectionMode()) {
            Q_EMIT grid()->deleteRequested(shown);
        }
    }

    PersistentIdentifier m_id;
};

// The grid: a list whose children are the cards it shows now, one interface per style.
class StyleCardGridAccessible final : public PaintedItemHostAccessible<PersistentIdentifier> {
public:
    explicit StyleCardGridAccessible(StyleCardGrid* grid)
        : PaintedItemHostAccessible(grid, QAccessible::List) {}

    StyleCardGrid* grid() const { return static_cast<StyleCardGrid*>(widget()); }

    int childCount() const override { return int(grid()->styles().size()); }

private:
    std::optional<PersistentIdentifier> keyAt(int index) const override {
        const auto& styles = grid()->styles();
        if (index < 0 || std::size_t(index) >= styles.size()) {
            return std::nullopt;
        }
        return styles[std::size_t(index)]->persistentModelID();
    }
    PaintedItemAccessible* makeItem(const PersistentIdentifier& id) const override {
        return new StyleCardAccessible(grid(), id);
    }
    int indexAt(const QPoint& local) const override { return grid()->indexAt(local); }
};

} // namespace

QAccessibleInterface* styleCardGridAccessibleFactory(const QString&, QObject* object) {
    if (auto* grid = qobject_cast<StyleCardGrid*>(object)) {
        return new StyleCardGridAccessible(grid);
    }
    return nullptr;
}

void installStyleCardAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(styleCardGridAccessibleFactory); });
}

} // namespace penwick
