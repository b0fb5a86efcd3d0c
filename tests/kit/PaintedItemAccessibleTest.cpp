#include "kit/PaintedItemAccessible.h"

#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

#include <mutex>

using namespace penwick;

namespace {

// A widget that paints a column of rows, one per key, 20 px high; a row in `unplaced` is not
// laid out.
class RowsWidget final : public QWidget {
public:
    QStringList keys;
    QStringList unplaced;
    QStringList pressed;

    QRect rowRect(int at) const {
        return unplaced.contains(keys.at(at)) ? QRect() : QRect(0, 20 * at, 100, 20);
    }
};

class RowAccessible final : public PaintedItemAccessible {
public:
    RowAccessible(RowsWidget* rows, QString key) : PaintedItemAccessible(rows), m_key(key) {}
    int index() const override { return rows() ? int(rows()->keys.indexOf(m_key)) : -1; }

private:
    RowsWidget* rows() const { return static_cast<RowsWidget*>(host()); }
    QString itemText(int at, QAccessible::Text t) const override {
        return t == QAccessible::Name ? rows()->keys.at(at) : QString();
    }
    QRect itemRect(int at) const override { return rows()->rowRect(at); }
    void addItemState(int, QAccessible::State& state) const override { state.selectable = true; }
    QStringList itemActions(int) const override { return {pressAction()}; }
    void doItemAction(int at, const QString&) override {
        rows()->pressed << QStringLiteral("%1 at %2").arg(m_key).arg(at);
    }

    QString m_key;
};

class RowsAccessible final : public PaintedItemHostAccessible<QString> {
public:
    explicit RowsAccessible(RowsWidget* rows)
        : PaintedItemHostAccessible(rows, QAccessible::List) {}
    int childCount() const override { return int(rows()->keys.size()); }

private:
    RowsWidget* rows() const { return static_cast<RowsWidget*>(widget()); }
    std::optional<QString> keyAt(int index) const override {
        if (index < 0 || index >= rows()->keys.size())
            return std::nullopt;
        return rows()->keys.at(index);
    }
    PaintedItemAccessible* makeItem(const QString& key) const override {
        return new RowAccessible(rows(), key);
    }
    int indexAt(const QPoint& local) const override {
        return local.x() >= 0 && local.x() < 100 && local.y() >= 0 ? local.y() / 20 : -1;
    }
};

QAccessibleInterface* rowsFactory(const QString&, QObject* object) {
    if (auto* rows = dynamic_cast<RowsWidget*>(object))
        return new RowsAccessible(rows);
    return nullptr;
}

class PaintedItemAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::once_flag once;
        std::call_once(once, [] { QAccessible::installFactory(rowsFactory); });
        rows = new RowsWidget;
        rows->move(40, 30);
        rows->keys = {"a", "b", "c"};
    }
    void TearDown() override { delete rows; }

    QRect onScreen(const QRect& local) const {
        return {rows->mapToGlobal(local.topLeft()), local.size()};
    }

    RowsWidget* rows = nullptr;
};

TEST_F(PaintedItemAccessibleTest, AnItemFollowsItsKeyWhereverTheHostMovesIt) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* b = list->child(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent(), list);
    EXPECT_EQ(b->role(), QAccessible::Button);
    EXPECT_EQ(b->text(QAccessible::Name), "b");
    EXPECT_EQ(b->rect(), onScreen({0, 20, 100, 20}));
    EXPECT_EQ(list->childAt(b->rect().center().x(), b->rect().center().y()), b);

    // Refilled in another order: the same interface, at its new place.
    rows->keys = {"c", "a", "d", "b"};
    EXPECT_EQ(list->child(3), b);
    EXPECT_EQ(list->indexOfChild(b), 3);
    EXPECT_EQ(b->rect(), onScreen({0, 60, 100, 20}));
    b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rows->pressed, QStringList{"b at 3"});

    // Not laid out: no rectangle at all, rather than an empty one somewhere.
    rows->unplaced = {"b"};
    EXPECT_TRUE(b->rect().isNull());
    EXPECT_TRUE(b->isValid());
}

TEST_F(PaintedItemAccessibleTest, AnItemTheHostNoLongerShowsIsInvalidAndDoesNothing) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    QAccessibleInterface* b = list->child(1);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->state().invalid);
    EXPECT_TRUE(b->state().selectable);

    rows->keys.removeAll("b");
    EXPECT_FALSE(b->isValid());
    EXPECT_TRUE(b->state().invalid);
    EXPECT_FALSE(b->state().selectable);
    EXPECT_EQ(b->text(QAccessible::Name), QString());
    EXPECT_TRUE(b->rect().isNull());
    EXPECT_EQ(list->indexOfChild(b), -1);
    EXPECT_TRUE(b->actionInterface()->actionNames().isEmpty());
    b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(rows->pressed.isEmpty());
    // Shown again, it is the same item once more.
    rows->keys.append("b");
    EXPECT_EQ(list->child(2), b);
    EXPECT_TRUE(b->isValid());
}

// A screen reader reads only what is on screen: the items of a hidden page are not showing.
TEST_F(PaintedItemAccessibleTest, TheItemsOfAHiddenHostAreNotOnScreen) {
    QWidget page;
    rows->setParent(&page);
    page.show();
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(rows)->child(1);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->state().invisible);
    page.hide();
    EXPECT_TRUE(b->state().invisible);
    EXPECT_TRUE(b->state().selectable) << "the item keeps its other states";
    page.show();
    EXPECT_FALSE(b->state().invisible);
    rows->setParent(nullptr);
}

TEST_F(PaintedItemAccessibleTest, TheHostsInterfaceGivesItsItemsBackWhenTheHostGoes) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    const QAccessible::Id a = QAccessible::uniqueId(list->child(0));
    const QAccessible::Id c = QAccessible::uniqueId(list->child(2));
    ASSERT_NE(QAccessible::accessibleInterface(a), nullptr);
    delete rows;
    rows = nullptr;
    EXPECT_EQ(QAccessible::accessibleInterface(a), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(c), nullptr);
}

} // namespace
