#include "kit/PWSearchField.h"
#include "kit/PWSectionLabel.h"
#include "kit/PWUtilityBar.h"

#include "KitTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::accessible;
using Accessory = PWSearchField::Accessory;

namespace {

TEST(PWSearchField, NamesItsPartsFromThePrefix) {
    struct Case {
        const char* prefix;
        const char* field;
        const char* clear;
    };
    const Case cases[] = {
        {"utilityBar", "utilityBar_field", "utilityBar_button_clear"},
        {"com.vantu.penwick.helper-wick.search", "com.vantu.penwick.helper-wick.search.field",
         "com.vantu.penwick.helper-wick.search.clear"},
        {"", "_field", "_button_clear"},
        {"a.", "a..field", "a..clear"},
    };
    for (const Case& c : cases) {
        PWSearchField field(QStringLiteral("Search"), QString::fromLatin1(c.prefix));
        EXPECT_EQ(field.lineEdit()->objectName(), c.field) << c.prefix;
        EXPECT_EQ(field.clearButton()->objectName(), c.clear) << c.prefix;
    }
}

// A window with the field and a second focusable widget.
class SearchFieldTest : public ::testing::Test {
protected:
    PWSearchField* make(bool hint) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        field = new PWSearchField(QStringLiteral("Search templates"), QStringLiteral("utilityBar"),
                                  31, hint);
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        window->resize(400, 120);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        other->setFocus();
        return field;
    }
    std::unique_ptr<QWidget> window;
    PWSearchField* field = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(SearchFieldTest, ShowsPlaceholderAndOneAccessoryByTextFocusAndHint) {
    struct Row {
        bool hint;
        const char* text;
        bool focused;
        bool placeholder;
        Accessory accessory;
    };
    const Row rows[] = {
        {true, "", false, true, Accessory::keyboardHint},
        {false, "", false, true, Accessory::none},
        {true, "", true, false, Accessory::none},
        {false, "", true, false, Accessory::none},
        {true, "abc", false, false, Accessory::clearButton},
        {false, "abc", true, false, Accessory::clearButton},
    };
    for (const Row& row : rows) {
        make(row.hint);
        field->setText(QString::fromLatin1(row.text));
        if (row.focused)
            field->lineEdit()->setFocus();
        EXPECT_EQ(field->isFocusFlagSet(), row.focused);
        EXPECT_EQ(field->isPlaceholderShown(), row.placeholder) << row.text << row.focused;
        EXPECT_EQ(field->accessory(), row.accessory) << row.text << row.focused << row.hint;
        EXPECT_EQ(field->lineEdit()->placeholderText(),
                  row.placeholder ? QStringLiteral("Search templates") : QString());
        EXPECT_EQ(field->clearButton()->isVisible(), row.accessory == Accessory::clearButton);
    }
}

TEST_F(SearchFieldTest, TypingClearingAndFocusFollowTheTable) {
    make(true);
    QStringList texts;
    QObject::connect(field, &PWSearchField::textChanged, [&](const QString& t) { texts << t; });
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_EQ(field->accessory(), Accessory::none);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(field->accessory(), Accessory::clearButton);
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field->accessory(), Accessory::none);
    EXPECT_EQ(texts, (QStringList{"a", "ab", "a", ""}));

    // Leaving while empty brings the placeholder and the badge back.
    other->setFocus();
    EXPECT_FALSE(field->isFocusFlagSet());
    EXPECT_EQ(field->accessory(), Accessory::keyboardHint);

    // The clear button empties the field and puts the caret in it.
    field->setText(QStringLiteral("query"));
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_TRUE(field->isFocusFlagSet());
}

TEST_F(SearchFieldTest, TheOwnersFocusFlagReplacesTheFieldsOwn) {
    make(false);
    QProperty<bool> focus(false);
    field->setExternalFocus(&focus);
    focus = true;
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_FALSE(field->isPlaceholderShown());
    other->setFocus();
    EXPECT_FALSE(focus.value());
    field->setText(QStringLiteral("x"));
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(focus.value());
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    field->setExternalFocus(nullptr);
}

TEST_F(SearchFieldTest, IsOneGroupNamedByItsPlaceholder) {
    make(true);
    QAccessibleInterface* face = accessible(field);
    EXPECT_EQ(face->role(), QAccessible::Grouping);
    EXPECT_EQ(face->text(QAccessible::Name), "Search templates");
    EXPECT_EQ(accessible(field->clearButton())->text(QAccessible::Name), "Clear search");
    // The field takes clicks on its padding but is not a button of its own.
    EXPECT_FALSE(
        face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST(PWSectionLabel, IsAHeadingThatHugsItsPaddings) {
    PWSectionLabel label(QStringLiteral("Icons/pin"), QStringLiteral("Pinned"));
    EXPECT_EQ(accessible(&label)->role(), QAccessible::Heading);
    EXPECT_EQ(accessible(&label)->text(QAccessible::Name), "Pinned");
    PWSectionLabel bare(QStringLiteral("Icons/mic"), QStringLiteral("Transcription Mode"), 11, 12,
                        0, 0, 0);
    // 8 above and 4 below are the only difference in height.
    EXPECT_EQ(label.sizeHint().height() - bare.sizeHint().height(), 12);
    EXPECT_EQ(bare.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(PWUtilityBar, LetsTheLeadingContentGiveWayFirst) {
    struct Case {
        const char* name;
        int width;
        int leading;
        int trailing;
        PWUtilityBar::Layout expected;
    };
    // Three gaps of 12 between leading, spacer, search and trailing.
    const Case cases[] = {
        {"room to spare", 1000, 200, 100, {200, 364, 300, 100}},
        {"search grows before the spacer", 700, 200, 100, {200, 64, 300, 100}},
        {"short row: leading compressed", 500, 200, 100, {184, 0, 180, 100}},
        {"no room for leading", 300, 200, 100, {0, 0, 180, 100}},
        {"no content around", 400, 0, 0, {0, 64, 300, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PWUtilityBar::layoutFor(c.width, c.leading, c.trailing), c.expected) << c.name;
}

TEST(PWUtilityBar, PlacesItsPartsAndStays31High) {
    auto* leading = new QWidget;
    leading->setFixedSize(120, 20);
    auto* trailing = new QWidget;
    trailing->setFixedSize(90, 60);
    PWUtilityBar bar(QStringLiteral("Search"), leading, trailing);
    bar.resize(800, 31);
    bar.show();
    EXPECT_EQ(bar.width(), 800);
    EXPECT_EQ(bar.objectName(), "utilityBar");
    EXPECT_EQ(bar.height(), 31);
    EXPECT_EQ(bar.searchField()->width(), 300);
    EXPECT_EQ(bar.searchField()->lineEdit()->objectName(), "utilityBar_field");
    // The search field stands right before the trailing content.
    EXPECT_EQ(bar.searchField()->geometry().right() + 1 + 12, trailing->x());
    EXPECT_EQ(trailing->geometry().right() + 1, 800);
    EXPECT_EQ(trailing->width(), 90);
    bar.setSearchText(QStringLiteral("x"));
    EXPECT_EQ(bar.searchText(), "x");
}

} // namespace
