// The settings window on a real X display, driven with xdotool, over the embedded accounts:
// the Profile tab, renaming through the Edit Name dialog, Escape's order and the focus scope.
#include "accounts/AccountsFixture.h"
#include "kit/KeyboardFocus.h"
#include "kit/PWDropdownPicker.h"
#include "settings/RecordingAnalytics.h"
#include "settings/SettingsManager.h"
#include "support/AccessibleFocusRecorder.h"
#include "support/X11Pointer.h"
#include "support/X11TestUtil.h"
#include "support/X11WindowManager.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsView.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// Clicks the middle of `widget` once its window is on screen and at rest where the X server has
// it: a window manager places and maps a new window a moment after it is shown (until then the
// server may have it in a frame at 0,0), and until Qt hears where it reads the window at 0,0.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget->window()));
    QString why;
    const std::optional<QPoint> centre = settledCentre(widget, &why);
    ASSERT_TRUE(centre) << why.toStdString();
    movePointer(*centre);
    xdotool({"click", "1"});
}

void key(const QString& name) {
    xdotool({"key", name});
}

// Signed in with the local Google stand-in, on a store of its own.
class SettingsX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        stack.service.startListening(stack.models.mainContext());
        scheduler.runPending();
        stack.signInWithGoogle();
        scheduler.runPending();
        ASSERT_EQ(stack.service.authState(), AuthState::authenticated);
    }

    QTemporaryDir dir;
    VirtualScheduler scheduler;
    InMemoryKeychain keychain;
    UserDefaults defaults;
    AccountsStack stack{dir.path(), scheduler, keychain, defaults};
};

TEST_F(SettingsX11Test, RenameEscapeOrderAndFocusScope) {
    SettingsManager settings(defaults, scheduler);
    RecordingAnalytics analytics;
    settings.setAnalyticsService(&analytics.service);

    QWidget host;
    host.resize(1100, 760);
    int dismissals = 0;
    QPointer<SettingsView> view = new SettingsView(
        {&stack.service, &settings, &scheduler}, [&] { ++dismissals; }, &host);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow() && view->isVisible(); }));

    auto* profileRow = view->findChild<PWSettingsProfileRow*>("settings_nav_profile_row");
    ASSERT_NE(profileRow, nullptr);
    EXPECT_EQ(profileRow->shownName(), kGail.displayName);
    click(profileRow);
    ASSERT_TRUE(waitUntil([&] { return view->model().selectedTab() == SettingsTab::profile; }));

    click(view->findChild<QWidget*>("settings_row_Name"));
    ASSERT_TRUE(waitUntil([&] { return view->innerModal() != nullptr; }));
    auto* field = view->innerModal()->findChild<QLineEdit*>("settings_field_name");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    EXPECT_EQ(field->text(), kGail.displayName);
    key("ctrl+a");
    xdotool({"type", "--delay", "20", " Gail Ng "});
    ASSERT_TRUE(waitUntil([&] { return field->text() == " Gail Ng "; }));
    key("Return"); // the field has no submit action
    EXPECT_NE(view->innerModal(), nullptr);
    QDir().mkpath(QStringLiteral(PENWICK_SETTINGS_SCREENS));
    host.grab().save(QStringLiteral(PENWICK_SETTINGS_SCREENS "/edit-name.png"));
    click(view->innerModal()->findChild<QWidget*>("settings_button_save"));
    ASSERT_TRUE(waitUntil([&] {
        scheduler.runPending();
        return view->innerModal() == nullptr;
    }));
    EXPECT_EQ(stack.service.userProfile()->displayName(), QStringLiteral("Gail Ng"));
    EXPECT_EQ(profileRow->shownName(), QStringLiteral("Gail Ng"));
    EXPECT_EQ(view->findChild<QLabel*>("settings_profile_name")->text(), QStringLiteral("Gail Ng"));

    // A chosen picture becomes the avatar, kept in the saved profile.
    QStandardPaths::setTestModeEnabled(true);
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(0x2a, 0x7a, 0xe2));
    const QString source = dir.filePath("me.png");
    ASSERT_TRUE(picture.save(source, "PNG"));
    view->choosePictureFile(source);
    const auto avatar = stack.service.userProfile()->avatarURL();
    ASSERT_TRUE(avatar.has_value());
    EXPECT_EQ(QImage(*avatar).size(), QSize(256, 256));
    host.grab().save(QStringLiteral(PENWICK_SETTINGS_SCREENS "/profile.png"));
    QFile::remove(*avatar);

    // Escape closes the dialog first, then the window; Tab never leaves the window.
    click(view->findChild<QWidget*>("settings_row_Name"));
    ASSERT_TRUE(waitUntil([&] { return view->innerModal() != nullptr; }));
    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return view->innerModal() == nullptr; }));
    EXPECT_EQ(dismissals, 0);
    for (int i = 0; i < 12; ++i) {
        key("Tab");
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == view || view->isAncestorOf(focused)) << "Tab " << i;
    }
    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }));
    EXPECT_EQ(view->model().dismissMethod(), QStringLiteral("escape"));
    delete view;
    const auto& closed = analytics.events().back();
    EXPECT_EQ(closed.first, QStringLiteral("Settings Closed"));
    EXPECT_EQ(closed.second->value(QStringLiteral("dismiss_method")).toString(),
              QStringLiteral("escape"));
}

// Opened for one tab (a notice's "Choose Shortcut…"), the window puts the keyboard on that page's
// first control, which is all a screen reader hears: not the window's backdrop, nor a control of
// a page that does not show; Tab goes on down that page.
TEST_F(SettingsX11Test, OpenedOnATabTheKeyboardIsOnThatPagesFirstControl) {
    AccessibleFocusRecorder told;
    ASSERT_TRUE(told.isActive()) << "no accessibility bus";
    SettingsManager settings(defaults, scheduler);
    QWidget host;
    host.resize(1100, 760);
    auto* view = new SettingsView(
        {&stack.service, &settings, &scheduler}, [] {}, &host);
    view->model().selectTab(SettingsTab::profile);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow() && view->isVisible(); }));
    auto* page = view->findChild<QWidget*>(QStringLiteral("settings_page_profile"));
    ASSERT_NE(page, nullptr);
    const QList<QWidget*> stops = KeyboardFocus::tabStops(*page);
    ASSERT_GE(stops.size(), 2);
    ASSERT_TRUE(waitUntil([&] { return stops.constFirst()->hasFocus(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
    const QString first =
        QAccessible::queryAccessibleInterface(stops.constFirst())->text(QAccessible::Name);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == first; }));
    EXPECT_EQ(told.names().join(u'|').toStdString(), first.toStdString());
    key(QStringLiteral("Tab"));
    EXPECT_TRUE(waitUntil([&] { return stops.at(1)->hasFocus(); }));
    EXPECT_EQ(told.lastName(),
              QAccessible::queryAccessibleInterface(stops.at(1))->text(QAccessible::Name));
}

// The change-e-mail sheet as the user meets it: a wrong password says so and keeps the sheet,
// the right one mails the new address and the notice replaces the sheet.
TEST_F(SettingsX11Test, ChangeEmailSheetSaysWhatFailedThenShowsTheNotice) {
    run(stack.auth.setPassword(stack.service.currentUser()->uid(), QStringLiteral("secret pw")));
    SettingsManager settings(defaults, scheduler);

    QWidget host;
    host.resize(1100, 760);
    QPointer<SettingsView> view = new SettingsView(
        {&stack.service, &settings, &scheduler}, [] {}, &host);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow() && view->isVisible(); }));
    view->model().selectTab(SettingsTab::profile);
    click(view->findChild<QWidget*>("settings_row_Email"));
    ASSERT_TRUE(waitUntil([&] { return view->innerModal() != nullptr; }));
    auto* address = view->innerModal()->findChild<QLineEdit*>("settings_field_newEmail");
    auto* password = view->innerModal()->findChild<QLineEdit*>("settings_field_emailPassword");
    ASSERT_NE(address, nullptr);
    ASSERT_NE(password, nullptr);
    ASSERT_TRUE(waitUntil([&] { return address->hasFocus(); }));
    xdotool({"type", "--delay", "15", "gail.new@example.com"});
    key("Tab");
    ASSERT_TRUE(waitUntil([&] { return password->hasFocus(); }));
    xdotool({"type", "--delay", "15", "wrong"});
    ASSERT_TRUE(waitUntil([&] { return password->text() == QStringLiteral("wrong"); }));
    click(view->innerModal()->findChild<QWidget*>("settings_button_updateEmail"));
    auto* error = view->innerModal()->findChild<QLabel*>("settings_email_error");
    ASSERT_TRUE(waitUntil([&] {
        scheduler.runPending();
        return error->isVisible();
    }));
    EXPECT_EQ(error->text(), QStringLiteral("Incorrect password. Please try again."));
    QDir().mkpath(QStringLiteral(PENWICK_SETTINGS_SCREENS));
    host.grab().save(QStringLiteral(PENWICK_SETTINGS_SCREENS "/change-email-error.png"));

    click(password);
    key("ctrl+a");
    xdotool({"type", "--delay", "15", "secret pw"});
    ASSERT_TRUE(waitUntil([&] { return password->text() == QStringLiteral("secret pw"); }));
    click(view->innerModal()->findChild<QWidget*>("settings_button_updateEmail"));
    ASSERT_TRUE(waitUntil([&] {
        scheduler.runPending();
        return view->innerModal() &&
               view->innerModal()->findChild<QLabel*>("settings_email_notice") != nullptr;
    }));
    EXPECT_TRUE(view->innerModal()
                    ->findChild<QLabel*>("settings_email_notice")
                    ->text()
                    .contains(QStringLiteral("gail.new@example.com")));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("outbox"))).entryList(QDir::Files).size(), 1);
    host.grab().save(QStringLiteral(PENWICK_SETTINGS_SCREENS "/change-email-notice.png"));
    click(view->innerModal()->findChild<QWidget*>("settings_button_done"));
    ASSERT_TRUE(waitUntil([&] { return view->innerModal() == nullptr; }));
    delete view;
}

// A display name of any length stays inside the Profile tab: the row ends its value with "…"
// (the whole name its tool tip and accessible name), and the page never scrolls sideways; the
// sidebar's profile row keeps to its width too.
TEST_F(SettingsX11Test, ALongDisplayNameStaysInsideThePage) {
    QString longName;
    while (longName.size() < 300)
        longName += QStringLiteral("Wilhelmina ");
    longName.truncate(300);
    run(stack.service.updateDisplayName(longName));
    scheduler.runPending();
    ASSERT_EQ(stack.service.userProfile()->displayName(), longName);

    QWidget host;
    host.resize(1100, 760);
    QPointer<SettingsView> view = new SettingsView(
        {&stack.service, nullptr, &scheduler}, [] {}, &host);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
    view->model().selectTab(SettingsTab::profile);
    auto* page = view->findChild<QWidget*>("settings_page_profile");
    auto* row = view->findChild<QWidget*>("settings_row_Name");
    auto* name = view->findChild<QLabel*>("settings_profile_name");
    ASSERT_TRUE(page && row && name);
    ASSERT_TRUE(waitUntil([&] { return page->isVisible() && row->width() > 0; }));
    QApplication::processEvents();
    auto* scroll = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(page->width(), scroll->viewport()->width()) << "the page scrolls sideways";
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_LE(row->mapTo(page, QPoint(row->width(), 0)).x(), page->width());
    EXPECT_LT(name->width(), 700);
    EXPECT_EQ(name->text(), longName);
    EXPECT_EQ(name->toolTip(), longName);
    auto* sidebarName = view->findChild<QLabel*>("settings_profile_row_name");
    ASSERT_NE(sidebarName, nullptr);
    EXPECT_LT(sidebarName->height(), 60) << "the sidebar's row grew with the name";
    QDir().mkpath(QStringLiteral(PENWICK_SETTINGS_SCREENS));
    host.grab().save(QStringLiteral(PENWICK_SETTINGS_SCREENS "/long-name.png"));
}

// The link rule editor's card grows with each language added: nothing in it is squeezed.
TEST_F(SettingsX11Test, TheRuleEditorGrowsWithItsMappings) {
    defaults.setValue(QStringLiteral("urlLocalizationEnabled"), true);
    QWidget host;
    host.resize(1100, 760);
    QPointer<SettingsView> view = new SettingsView(
        {.authService = &stack.service, .scheduler = &scheduler, .defaults = &defaults}, [] {},
        &host);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
    view->model().selectTab(SettingsTab::tools);
    view->model().viewModel().navigateTools(ToolsRoute::translate);
    auto* addRule = view->findChild<QWidget*>("settings_translate_addRule");
    ASSERT_TRUE(waitUntil([&] { return addRule && addRule->isVisible(); }));
    click(addRule);
    ASSERT_TRUE(waitUntil([&] { return view->innerModal() != nullptr; }));
    QWidget* modal = view->innerModal();
    auto* name = modal->findChild<QLineEdit*>("settings_field_ruleName");
    auto* domain = modal->findChild<QLineEdit*>("settings_field_ruleDomain");
    auto* locale = modal->findChild<QLineEdit*>("settings_field_newLocale");
    auto* language = modal->findChild<PWDropdownPicker*>("settings_picker_ruleLanguage");
    ASSERT_TRUE(name && domain && locale && language);
    ASSERT_TRUE(waitUntil([&] { return locale->isVisible(); }));
    const int fieldHeight = name->height();

    QStringList added;
    for (const QString& id : {QStringLiteral("hr"), QStringLiteral("de"), QStringLiteral("fr")}) {
        language->select(id); // the row chosen from its menu
        click(locale);
        xdotool({"type", "--delay", "20", id + QStringLiteral("-xx")});
        ASSERT_TRUE(waitUntil([&] { return locale->text() == id + QStringLiteral("-xx"); }));
        click(modal->findChild<QWidget*>("settings_button_addMapping"));
        added << QStringLiteral("settings_field_locale_") + id;
        ASSERT_TRUE(waitUntil([&] { return modal->findChild<QLineEdit*>(added.last()); }))
            << id.toStdString();
        EXPECT_TRUE(waitUntil([&] { return modal->height() >= modal->sizeHint().height(); }))
            << id.toStdString() << ": the card is " << modal->height() << " high, its content "
            << modal->sizeHint().height();
        EXPECT_EQ(name->height(), fieldHeight) << id.toStdString();
        EXPECT_EQ(domain->height(), fieldHeight) << id.toStdString();
        for (const QString& field : added) {
            auto* row = modal->findChild<QLineEdit*>(field);
            EXPECT_GE(row->height(), row->sizeHint().height()) << field.toStdString();
        }
    }
    QDir().mkpath(QStringLiteral(PENWICK_SETTINGS_SCREENS));
    host.grab().save(QStringLiteral(PENWICK_SETTINGS_SCREENS "/rule-editor.png"));
}

} // namespace

namespace {

// The AI tools' way to the AI provider: the window opens on Tools with the AI provider's card in
// view and its first control focused, built that way or asked again while it shows another page.
TEST_F(SettingsX11Test, GoingToTheAIProviderShowsItsCardWithTheFocus) {
    QWidget host;
    host.resize(1100, 560);
    QPointer<SettingsView> view = new SettingsView(
        {.authService = &stack.service, .scheduler = &scheduler, .defaults = &defaults}, [] {},
        &host);
    // As the window is built for the place, before it shows.
    view->goTo(SettingsTab::tools, SettingsView::kAIProviderSection);
    host.show();
    host.activateWindow();
    auto* card = view->findChild<QWidget*>("settings_tools_aiProvider");
    ASSERT_NE(card, nullptr);
    QScrollArea* scroll = nullptr;
    for (QWidget* w = card; w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(scroll, nullptr);
    const auto cardInView = [&] {
        const QRect inViewport(card->mapTo(scroll->viewport(), QPoint()), QSize(card->width(), 40));
        return card->isVisible() && scroll->viewport()->rect().contains(inViewport);
    };
    const auto focusInCard = [&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && card->isAncestorOf(focused);
    };
    ASSERT_TRUE(waitUntil([&] { return cardInView() && focusInCard(); }))
        << "in view " << cardInView() << ", focus in the card " << focusInCard();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "settings_aiProvider_backend");
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the card lies below the tool cards";
    EXPECT_EQ(view->model().selectedTab(), SettingsTab::tools);
    QDir().mkpath(QStringLiteral(PENWICK_SETTINGS_SCREENS));
    host.grab().save(QStringLiteral(PENWICK_SETTINGS_SCREENS "/ai-provider.png"));

    // Elsewhere in the window, asked again.
    view->model().viewModel().navigateTools(ToolsRoute::translate);
    view->model().selectTab(SettingsTab::general);
    ASSERT_TRUE(waitUntil([&] { return !card->isVisible(); }));
    view->goTo(SettingsTab::tools, SettingsView::kAIProviderSection);
    EXPECT_TRUE(view->model().viewModel().toolsStack().empty()) << "on the Tools list";
    EXPECT_TRUE(waitUntil([&] { return cardInView() && focusInCard(); }));
}

} // namespace
