// The keyboard across every window: Tab in the order the screen shows whatever order the
// widgets were made in, Return on buttons, the shared focus ring, and focus events only for what
// holds the keyboard.

#include "kit/KeyboardFocus.h"
#include "kit/DesignTokens.h"
#include "kit/FocusScope.h"
#include "kit/PWNewItemButton.h"
#include "kit/PWSearchField.h"
#include "kit/PWUtilityBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

QPushButton* button(const QString& name, QWidget* parent = nullptr) {
    auto* made = new QPushButton(name, parent);
    made->setAccessibleName(name);
    return made;
}

QString focusedName() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("<none>");
    // A kit field names its inner line edit by the field.
    if (auto* field = qobject_cast<PWSearchField*>(focused->parentWidget()))
        return field->placeholder();
    return focused->accessibleName().isEmpty() ? focused->objectName() : focused->accessibleName();
}

// The user starts with the keyboard: a key that does nothing but say so.
void useTheKeyboard(QWidget* window) {
    QTest::keyClick(window, Qt::Key_F20);
}

class KeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override { KeyboardFocus::install(); }
    void show(QWidget& window) {
        window.resize(800, 500);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QStringList tabs(int count, bool back = false) {
        QStringList seen;
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : QApplication::activeWindow(),
                            back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            seen << focusedName();
        }
        return seen;
    }
};

// A window made as the main window is: the content first, a notice posted above it later, and a
// utility bar whose trailing button exists before its field.
TEST_F(KeyboardFocusTest, TabFollowsTheScreenTopToBottomAndLeadingToTrailing) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* notices = new QWidget(&window);
    auto* noticeRow = new QHBoxLayout(notices);
    column->addWidget(notices);
    auto* content = new QWidget(&window);
    auto* row = new QHBoxLayout(content);
    auto* sidebar = new QWidget(content);
    auto* sidebarColumn = new QVBoxLayout(sidebar);
    auto* main = new QWidget(content);
    auto* mainColumn = new QVBoxLayout(main);
    row->addWidget(sidebar);
    row->addWidget(main, 1);
    column->addWidget(content, 1);
    // The library's area first, the sidebar's rows after it.
    auto* newTemplate = new PWNewItemButton(QStringLiteral("New Template"), [] {});
    newTemplate->setAccessibleName(QStringLiteral("New Template"));
    auto* bar = new PWUtilityBar(QStringLiteral("Search all templates…"), nullptr, newTemplate);
    mainColumn->addWidget(bar);
    auto* cards = new QWidget(main);
    auto* cardRow = new QHBoxLayout(cards);
    cardRow->addWidget(button(QStringLiteral("First card")));
    cardRow->addWidget(button(QStringLiteral("Second card")));
    mainColumn->addWidget(cards, 1);
    sidebarColumn->addWidget(button(QStringLiteral("Templates")));
    sidebarColumn->addWidget(button(QStringLiteral("Settings")));
    show(window);
    // The notice arrives once the window shows.
    noticeRow->addWidget(button(QStringLiteral("Choose Shortcut…")));
    QCoreApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();

    const QString forward = QStringLiteral(
        "Choose Shortcut… > Templates > Settings > Search all templates… > New Template > "
        "First card > Second card");
    EXPECT_EQ(tabs(8).join(QStringLiteral(" > ")).toStdString(),
              (forward + QStringLiteral(" > Choose Shortcut…")).toStdString());
    EXPECT_EQ(tabs(7, true).join(QStringLiteral(" > ")).toStdString(),
              "Second card > First card > New Template > Search all templates… > Settings > "
              "Templates > Choose Shortcut…");
}

// A layer over the window (the editor, the settings) keeps Tab inside it, over its controls in
// the order they show; the layer, whose focus only catches keys, is not one of them. A close
// button laid over the corner of the layer's card comes before what the card holds.
TEST_F(KeyboardFocusTest, TabInsideALayerCyclesItsControlsOnly) {
    class Layer final : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        bool focusNextPrevChild(bool next) override { return cycleFocusWithin(*this, next); }
    };
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(button(QStringLiteral("Under the layer")));
    auto* layer = new Layer(&window);
    layer->setFocusPolicy(Qt::StrongFocus);
    layer->setAccessibleName(QStringLiteral("Learn Penwick"));
    auto* layerColumn = new QVBoxLayout(layer);
    layerColumn->setContentsMargins(20, 20, 20, 20);
    auto* card = new QWidget(layer);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(40, 40, 40, 40);
    QPushButton* lesson = button(QStringLiteral("Meet HelperWick"));
    auto* name = new QLineEdit;
    name->setAccessibleName(QStringLiteral("Lesson notes"));
    // Made before the button it sits under.
    cardColumn->addWidget(name);
    cardColumn->insertWidget(0, lesson);
    layerColumn->addWidget(card);
    column->addWidget(layer, 1);
    // Made last, laid over the card's top-left corner.
    QPushButton* close = button(QStringLiteral("Close"));
    close->setParent(layer);
    show(window);
    close->setGeometry(card->x() + 8, card->y() + 8, 24, 24);
    close->show();
    close->raise();
    layer->setFocus();
    EXPECT_EQ(tabs(4).join(QStringLiteral(" > ")).toStdString(),
              "Close > Meet HelperWick > Lesson notes > Close");
    EXPECT_EQ(KeyboardFocus::tabStops(*layer).size(), 3) << "the layer is no stop of its own";
}

TEST_F(KeyboardFocusTest, ReturnPressesTheFocusedButtonAsSpaceDoes) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    QPushButton* push = button(QStringLiteral("Continue with Google"));
    auto* tool = new QToolButton;
    auto* check = new QCheckBox(QStringLiteral("Remember"));
    row->addWidget(push);
    row->addWidget(tool);
    row->addWidget(check);
    show(window);
    QSignalSpy pushed(push, &QPushButton::clicked);
    QSignalSpy tooled(tool, &QToolButton::clicked);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        push->setFocus();
        QTest::keyClick(push, key);
        tool->setFocus();
        QTest::keyClick(tool, key);
    }
    EXPECT_EQ(pushed.count(), 3);
    EXPECT_EQ(tooled.count(), 3);
    // A check box keeps Return for the form it is in; Space checks it.
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return);
    EXPECT_FALSE(check->isChecked());

    // In a dialog Return is still the dialog's: the default button takes it from a check box.
    QDialog dialog;
    auto* column = new QVBoxLayout(&dialog);
    auto* remember = new QCheckBox(QStringLiteral("Remember"), &dialog);
    QPushButton* ok = button(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    column->addWidget(remember);
    column->addWidget(ok);
    QSignalSpy accepted(ok, &QPushButton::clicked);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    remember->setFocus();
    QTest::keyClick(remember, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
}

TEST_F(KeyboardFocusTest, AFocusedButtonShowsTheRingWhileTheKeyboardIsInUse) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    QPushButton* google = button(QStringLiteral("Continue with Google"));
    // The look of the sign-in button, whose style draws no focus of its own.
    google->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid "
                                         "#E5E5EA;border-radius:12px;}"
                                         "QPushButton:focus{outline:none;}"));
    google->setFixedSize(240, 46);
    KeyboardFocus::setFocusRingRadius(*google, 12);
    row->addWidget(google);
    row->addWidget(button(QStringLiteral("Sign up")));
    show(window);
    const auto ringed = [&] {
        const QImage image = google->grab().toImage();
        const QColor edge = image.pixelColor(image.width() / 2, 1);
        const QColor accent = Tokens::accent();
        return std::abs(edge.red() - accent.red()) < 40 &&
               std::abs(edge.green() - accent.green()) < 40 &&
               std::abs(edge.blue() - accent.blue()) < 40;
    };
    google->setFocus(Qt::TabFocusReason);
    useTheKeyboard(google);
    EXPECT_TRUE(ringed());
    // A press of the mouse: the ring goes, also from the focused button.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(ringed());
    QTest::keyClick(google, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(ringed());
}

} // namespace
