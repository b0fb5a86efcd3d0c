#include "ui/styles/StyleCardAccessible.h"

#include "model/Style.h"
#include "styles/StyleCardDisplay.h"
#include "ui/styles/StyleCardGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <mutex>

namespace penwick {

namespace {

// One card, known by its style's identifier: it stays valid while the grid shows that style,
// wherever the card moves.
class StyleCardAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    StyleCardAccessible(StyleCardGrid* grid, PersistentIdentifier id)
        : m_grid(grid), m_id(std::move(id)) {}

    int index() const { return m_grid ? m_grid->indexOf(m_id) : -1; }
    std::shared_ptr<Style> style() const {
        const int i = index();
        return i < 0 ? nullptr : m_grid->styles()[std::size_t(i)];
    }

    bool isValid() const override { return index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        const auto shown = style();
        if (!shown) {
            return {};
        }
        const StyleCardDisplay display(*shown);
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
            if (!m_grid->isSelectionMode()) {
                return QStringLiteral(
                    "Double-tap to open. Use the Actions rotor to duplicate or delete.");
            }
            return QStringLiteral("Double-tap to %1. Use Actions rotor for bulk operations.")
                .arg(m_grid->isSelected(m_id) ? QStringLiteral("deselect")
                                              : QStringLiteral("select"));
        default:
            return {};
        }
    }

    QRect rect() const override {
        const int i = index();
        if (i < 0) {
            return {};
        }
        const QRect local = m_grid->cardRect(i);
        return QRect(m_grid->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (m_grid->isSelectionMode()) {
            state.selectable = true;
            state.selected = m_grid->isSelected(m_id);
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid()) {
            return {};
        }
        if (m_grid->isSelectionMode()) {
            return {m_grid->isSelected(m_id) ? QStringLiteral("Deselect")
                                             : QStringLiteral("Select")};
        }
        return {pressAction(), QStringLiteral("Duplicate"), QStringLiteral("Delete")};
    }
    QString localizedActionDescription(const QString& name) const override { return name; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        const auto shown = style();
        if (!shown) {
            return;
        }
        if (name == pressAction() || name == QStringLiteral("Select") ||
            name == QStringLiteral("Deselect")) {
            Q_EMIT m_grid->cardClicked(shown);
        } else if (name == QStringLiteral("Duplicate") && !m_grid->isSelectionMode()) {
            Q_EMIT m_grid->duplicateRequested(shown);
        } else if (name == QStringLiteral("Delete") && !m_grid->isSelectionMode()) {
            Q_EMIT m_grid->deleteRequested(shown);
        }
    }

private:
    QPointer<StyleCardGrid> m_grid;
    PersistentIdentifier m_id;
};

// The grid: a list whose children are the cards it shows now. Card interfaces are made once
// per style and given back to the registry when the grid goes.
class StyleCardGridAccessible final : public QAccessibleWidget {
public:
    explicit StyleCardGridAccessible(StyleCardGrid* grid)
        : QAccessibleWidget(grid, QAccessible::List) {}
    ~StyleCardGridAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_cards)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    StyleCardGrid* grid() const { return static_cast<StyleCardGrid*>(widget()); }

    int childCount() const override { return int(grid()->styles().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto& styles = grid()->styles();
        if (index < 0 || std::size_t(index) >= styles.size()) {
            return nullptr;
        }
        const PersistentIdentifier id = styles[std::size_t(index)]->persistentModelID();
        auto found = m_cards.constFind(id);
        if (found != m_cards.constEnd()) {
            return QAccessible::accessibleInterface(*found);
        }
        auto* card = new StyleCardAccessible(grid(), id);
        m_cards.insert(id, QAccessible::registerAccessibleInterface(card));
        return card;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child) {
                return i;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int i = grid()->indexAt(grid()->mapFromGlobal(QPoint(x, y)));
        return i < 0 ? nullptr : child(i);
    }

private:
    mutable QHash<PersistentIdentifier, QAccessible::Id> m_cards;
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
