#include "ui/helper/HelperWickSearchView.h"

#include "helper/HelperTestSupport.h"
#include "helper/HelperWickSearchController.h"
#include "helper/HelperWickViewModel.h"
#include "kit/PWSearchField.h"
#include "settings/Preferences.h"
#include "ui/helper/HelperWickPanel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace penwick::test {
namespace {

const QString kId = QStringLiteral("com.vantu.penwick.helper-wick.");

// The search view on screen over two collections of three templates; "Invoice reminder" is
// pinned and only the bodies speak of an "attachment".
class HelperWickSearchViewTest : public HelperTest {
protected:
    HelperWickSearchViewTest() {
        billing = collection(QStringLiteral("Billing"), 0);
        support = collection(QStringLiteral("Support"), 1);
        add(billing, QStringLiteral("Invoice reminder"),
            {.usageCount = 5, .pinned = true, .body = QStringLiteral("See the attachment.")});
        add(billing, QStringLiteral("Payment received"), {.usageCount = 3});
        add(billing, QStringLiteral("Refund issued"),
            {.usageCount = 1, .body = QStringLiteral("The attachment shows the refund.")});
        add(support, QStringLiteral("Welcome aboard"), {.usageCount = 4});
        add(support, QStringLiteral("Password reset"), {.usageCount = 2});
        add(support, QStringLiteral("Closing ticket"));
    }

    void open(bool shown = true) {
        model = makeViewModel();
        model->reset();
        model->fetchTemplates();
        controller = std::make_unique<HelperWickSearchController>(
            *model, scheduler,
            HelperWickSearchController::Callbacks{
                .onSelect =
                    [this](const std::shared_ptr<Template>& t) { calls << "select " + t->title(); },
                .onDismiss = [this] { calls << "dismiss"; },
            });
        view = std::make_unique<HelperWickSearchView>(*controller, nullptr);
        if (shown)
            view->show();
        settle();
    }

    // The view rebuilds on the next turn of the event loop.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QAbstractButton* tab(const char* raw) const {
        return view->findChild<QAbstractButton*>(kId + "search.scope." + QLatin1String(raw));
    }

    QStringList stripTitles(HelperWickSection section) const {
        QStringList out;
        if (HelperWickCardStrip* strip = view->strip(section))
            for (int row = 0; row < strip->count(); ++row)
                out << strip->cardTitle(row);
        return out;
    }

    QPoint centreOf(HelperWickCardStrip* strip, int row) const {
        return strip->visualRect(strip->model()->index(row, 0)).center();
    }

    std::shared_ptr<TemplateCategory> billing;
    std::shared_ptr<TemplateCategory> support;
    std::unique_ptr<HelperWickViewModel> model;
    std::unique_ptr<HelperWickSearchController> controller;
    std::unique_ptr<HelperWickSearchView> view;
    QStringList calls;
};

TEST_F(HelperWickSearchViewTest, ScopeTabsChooseWhatTheSearchLooksAt) {
    open();
    ASSERT_TRUE(tab("name") && tab("content") && tab("all"));
    EXPECT_EQ(view->findChild<QWidget*>(kId + "search.scope")->accessibleName(), "Search scope");
    EXPECT_TRUE(tab("name")->isChecked());
    EXPECT_FALSE(tab("content")->isChecked());
    EXPECT_EQ(view->searchField()->placeholder(), "Search with HelperWick...");

    // Only bodies hold the word: nothing by name, the two bodies by content, the same by all.
    QTest::keyClicks(view->searchField()->lineEdit(), QStringLiteral("attachment"));
    settle();
    EXPECT_EQ(view->emptyStateTitle(), "No results found");

    QTest::mouseClick(tab("content"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->searchScope(), HelperWickSearchScope::content);
    EXPECT_TRUE(tab("content")->isChecked());
    EXPECT_FALSE(tab("name")->isChecked());
    EXPECT_EQ(stripTitles(HelperWickSection::pinned), QStringList{"Invoice reminder"});
    EXPECT_EQ(stripTitles(HelperWickSection::searchResults), QStringList{"Refund issued"});
    EXPECT_EQ(
        defaults.value(QStringLiteral("helperWickSearchScope")).value_or(QVariant()).toString(),
        "content");

    // Clicking the chosen tab again keeps it chosen and sends the selection back to the start.
    model->moveSelectionRight();
    QTest::mouseClick(tab("content"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(tab("content")->isChecked());
    EXPECT_EQ(model->selectedIndex(), 0);

    QTest::mouseClick(tab("all"), Qt::LeftButton);
    settle();
    EXPECT_EQ(stripTitles(HelperWickSection::searchResults), QStringList{"Refund issued"});
    QTest::mouseClick(tab("name"), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->emptyStateTitle(), "No results found");
}

TEST_F(HelperWickSearchViewTest, EachKeystrokeRefillsTheResults) {
    open();
    QTest::keyClicks(view->searchField()->lineEdit(), QStringLiteral("pa"));
    settle();
    EXPECT_EQ(view->strip(HelperWickSection::pinned), nullptr);
    EXPECT_EQ(stripTitles(HelperWickSection::searchResults),
              (QStringList{"Payment received", "Password reset"}));
    QTest::keyClicks(view->searchField()->lineEdit(), QStringLiteral("s"));
    settle();
    EXPECT_EQ(stripTitles(HelperWickSection::searchResults), QStringList{"Password reset"});
    QTest::keyClick(view->searchField()->lineEdit(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(stripTitles(HelperWickSection::searchResults),
              (QStringList{"Payment received", "Password reset"}));
    EXPECT_EQ(view->strips().size(), 1);
}

TEST_F(HelperWickSearchViewTest, TheSavedScopeIsChosenAndCapturedTextHidesTheTabs) {
    Preferences::setHelperWickSearchScope(HelperWickSearchScope::all, defaults);
    open();
    EXPECT_TRUE(tab("all")->isChecked());
    EXPECT_FALSE(tab("name")->isChecked());
    EXPECT_TRUE(tab("all")->isVisibleTo(view.get()));

    model->setCaptured(QStringLiteral("Some selected words"), std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(view->searchField()->placeholder(), "Filter tools...");
    // The field always holds the focus here: the empty field shows its hint all the same.
    QApplication::setActiveWindow(view->window());
    view->searchField()->lineEdit()->setFocus();
    ASSERT_TRUE(view->searchField()->looksFocused());
    EXPECT_EQ(view->searchField()->lineEdit()->placeholderText(), "Filter tools...");
    EXPECT_FALSE(tab("all")->isVisibleTo(view.get()));
    EXPECT_TRUE(view->findChild<QWidget*>(kId + "close")->isVisibleTo(view.get()));
}

TEST_F(HelperWickSearchViewTest, BackFromASelectionTheStripsShowTheLibraryAsItIsThen) {
    open();
    const auto shownStrips = [&] {
        QStringList out;
        for (HelperWickCardStrip* strip : view->strips())
            out << QString::number(int(strip->section())) +
                       (strip->isVisibleTo(view.get()) ? "" : " hidden");
        return out;
    };
    const QStringList templatesView = shownStrips();
    ASSERT_EQ(templatesView.size(), 2);

    model->setCaptured(QStringLiteral("Some selected words"), std::nullopt, std::nullopt);
    settle();
    EXPECT_TRUE(view->strips().isEmpty());
    add(billing, QStringLiteral("Late notice"), {.usageCount = 9, .pinned = true});
    model->fetchTemplates();
    model->setCaptured(std::nullopt, std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(shownStrips(), templatesView);
    EXPECT_EQ(stripTitles(HelperWickSection::pinned),
              (QStringList{"Late notice", "Invoice reminder"}));

    // Sections of another layout meanwhile: the ones kept aside go.
    model->setCaptured(QStringLiteral("Some selected words"), std::nullopt, std::nullopt);
    settle();
    for (const auto& item : context().fetch<Template>())
        item->setIsPinned(false);
    context().save();
    model->fetchTemplates();
    model->setCaptured(std::nullopt, std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(view->strip(HelperWickSection::pinned), nullptr);
    EXPECT_EQ(stripTitles(HelperWickSection::categories), (QStringList{"Billing", "Support"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->findChildren<HelperWickCardStrip*>().size(), 1);
}

TEST_F(HelperWickSearchViewTest, AnOpenCollectionLeadsWithItsBackCardAndHeader) {
    open();
    model->openCategory(billing);
    settle();
    HelperWickCardStrip* strip = view->strip(HelperWickSection::categoryDetail);
    ASSERT_TRUE(strip);
    // The selection's positions are the strip's rows: the pointer over a template card selects
    // that very card, and a click on it pastes it.
    for (int row = 0; row < strip->count(); ++row) {
        if (strip->cardTitle(row) == "Back to Collections")
            continue;
        QTest::mouseMove(strip->viewport(), centreOf(strip, row));
        ASSERT_TRUE(model->selectedTemplate()) << row;
        EXPECT_EQ(model->selectedTemplate()->title(), strip->cardTitle(row));
        EXPECT_TRUE(controller->isCardSelected(HelperWickSection::categoryDetail, row));
    }
    EXPECT_EQ(stripTitles(HelperWickSection::categoryDetail),
              (QStringList{"Back to Collections", "Invoice reminder", "Payment received",
                           "Refund issued"}));
    auto* header = view->findChild<QAbstractButton*>(kId + "category-detail.header");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->accessibleName(), "Billing, Collection");
    EXPECT_EQ(header->text(), "Billing");
    EXPECT_EQ(strip->visualRect(strip->model()->index(0, 0)).width(), 31);

    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, centreOf(strip, 2));
    EXPECT_EQ(calls, QStringList{"select Payment received"});

    // The back card and the header both close the collection.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, centreOf(strip, 0));
    EXPECT_EQ(model->openCategory(), nullptr);
    settle();
    EXPECT_TRUE(view->strip(HelperWickSection::categories));

    model->openCategory(support);
    settle();
    header = view->findChild<QAbstractButton*>(kId + "category-detail.header");
    ASSERT_TRUE(header);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 5, 5));
    EXPECT_EQ(model->openCategory(), nullptr);
}

TEST_F(HelperWickSearchViewTest, ArrowingToAHiddenCardEasesItToTheMiddleAndHoversNeverScroll) {
    for (int n = 1; n <= 6; ++n) // the collection's row no longer fits
        add(billing, QStringLiteral("Statement %1").arg(n));
    open();
    model->openCategory(billing);
    settle();
    HelperWickCardStrip* strip = view->strip(HelperWickSection::categoryDetail);
    ASSERT_TRUE(strip);
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto offCentre = [&](int row) {
        return centreOf(strip, row).x() - strip->viewport()->width() / 2;
    };

    // Keyboard steps reach the last card, out of sight at the row's end.
    const int last = strip->count() - 1;
    ASSERT_GT(offCentre(last), strip->viewport()->width() / 2);
    for (int step = 0; step < last; ++step)
        model->moveSelectionRight();
    ASSERT_EQ(model->selectedTemplate()->title(), strip->cardTitle(last));
    EXPECT_EQ(bar->value(), 0) << "the strip eases there rather than jumping";
    scheduler.advance(std::chrono::milliseconds(75));
    const int halfway = bar->value();
    EXPECT_GT(halfway, 0);
    scheduler.advance(std::chrono::milliseconds(80));
    EXPECT_GT(bar->value(), halfway);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the last card as far to the middle as it goes";

    // A card in the middle of the row is centred exactly.
    for (int step = 0; step < 3; ++step)
        model->moveSelectionLeft();
    scheduler.advance(std::chrono::milliseconds(160));
    EXPECT_LE(std::abs(offCentre(last - 3)), 1) << bar->value() << " of " << bar->maximum();

    // The pointer selects without scrolling.
    const int before = bar->value();
    QTest::mouseMove(strip->viewport(), QPoint(strip->viewport()->width() - 20, 40));
    ASSERT_TRUE(model->isMouseNavigating());
    scheduler.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(bar->value(), before);
}

TEST_F(HelperWickSearchViewTest, ACollectionWithNoMatchHoldsOnlyItsBackCard) {
    open();
    model->openCategory(billing);
    model->bindableSearchText().setValue(QStringLiteral("zzz"));
    EXPECT_TRUE(model->openCategoryTemplates().empty());
    HelperWickCardStrip strip(*controller, HelperWickSection::categoryDetail);
    strip.setCollectionTemplates(model->openCategoryTemplates());
    EXPECT_EQ(strip.count(), 1);
    EXPECT_EQ(strip.cardTitle(0), "Back to Collections");
}

TEST_F(HelperWickSearchViewTest, CardsAreButtonsWithTheirNamesAndTheClickAsDefaultAction) {
    const QString letter = QStringLiteral("Thank you for your patience while we look into the "
                                          "delayed parcel. It left our warehouse on Monday and "
                                          "should reach you within three days.");
    add(support, QStringLiteral("Delayed parcel"), {.body = letter});
    open();
    view->resize(view->sizeHint());
    HelperWickCardStrip* pinned = view->strip(HelperWickSection::pinned);
    ASSERT_TRUE(pinned);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pinned);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Pinned");
    ASSERT_EQ(list->childCount(), 1);
    QAccessibleInterface* invoice = list->child(0);
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(invoice->role(), QAccessible::Button);
    EXPECT_EQ(invoice->text(QAccessible::Name), "Invoice reminder");
    EXPECT_EQ(invoice->text(QAccessible::Description), "See the attachment.");
    EXPECT_EQ(invoice->parent(), list);
    EXPECT_EQ(list->indexOfChild(invoice), 0);
    // The keyboard selection starts on it; where it is drawn is where a click lands.
    EXPECT_TRUE(invoice->state().selected);
    EXPECT_TRUE(invoice->state().focused);
    EXPECT_FALSE(invoice->state().invisible);
    const QRect painted = pinned->visualRect(pinned->model()->index(0, 0));
    const QRect drawn(pinned->viewport()->mapToGlobal(painted.topLeft()), painted.size());
    EXPECT_EQ(invoice->rect(), drawn);
    EXPECT_EQ(drawn.width(), 188);
    EXPECT_EQ(list->childAt(drawn.center().x(), drawn.center().y()), invoice);
    ASSERT_NE(invoice->actionInterface(), nullptr);
    EXPECT_EQ(invoice->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    invoice->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(calls, QStringList{"select Invoice reminder"});

    // Collections: the name with the count, opened by the default action.
    QAccessibleInterface* collections =
        QAccessible::queryAccessibleInterface(view->strip(HelperWickSection::categories));
    ASSERT_EQ(collections->childCount(), 2);
    EXPECT_EQ(collections->text(QAccessible::Name), "Collections");
    QAccessibleInterface* supportCard = collections->child(1);
    EXPECT_EQ(supportCard->role(), QAccessible::Button);
    EXPECT_EQ(supportCard->text(QAccessible::Name), "Support, 4 templates");
    EXPECT_EQ(supportCard->text(QAccessible::Description), "Double-tap to open collection");
    EXPECT_FALSE(supportCard->state().selected);
    supportCard->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->openCategory(), support);
    settle();

    // The open collection: its back card first, then its templates, the long text shortened.
    QAccessibleInterface* detail =
        QAccessible::queryAccessibleInterface(view->strip(HelperWickSection::categoryDetail));
    EXPECT_EQ(detail->text(QAccessible::Name), "Support");
    QStringList names;
    for (int i = 0; i < detail->childCount(); ++i)
        names << detail->child(i)->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList{"Back to Collections", "Welcome aboard", "Password reset",
                                  "Closing ticket", "Delayed parcel"}));
    const QString preview =
        detail->child(int(names.indexOf("Delayed parcel")))->text(QAccessible::Description);
    EXPECT_TRUE(preview.startsWith("Thank you for your patience")) << preview.toStdString();
    EXPECT_TRUE(preview.endsWith(QStringLiteral("…"))) << preview.toStdString();
    EXPECT_LE(preview.size(), 101);
    EXPECT_TRUE(letter.startsWith(preview.chopped(1)));
    detail->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->openCategory(), nullptr);
}

// A screen reader's bridge asks for the description of each widget that changes, and of its
// parent, while the panel is being built: the strips are still lists of card buttons, and none
// of the cards of a panel not on screen says it shows.
TEST_F(HelperWickSearchViewTest, WithAScreenReaderOnAHiddenPanelsCardsAreButtonsNotShowing) {
    const QAccessible::UpdateHandler previous =
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (QAccessibleInterface* changed = event->accessibleInterface())
                changed->parent();
        });
    QAccessible::setActive(true);
    const auto restore = qScopeGuard([previous] {
        QAccessible::installUpdateHandler(previous);
        QAccessible::setActive(false);
    });
    open(false);
    // Every strip, the first one built too: its name is set before it is a card strip.
    qsizetype strips = 0;
    for (const HelperWickSection section :
         {HelperWickSection::pinned, HelperWickSection::recents, HelperWickSection::categories}) {
        HelperWickCardStrip* strip = view->strip(section);
        if (!strip)
            continue;
        ++strips;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(strip);
        ASSERT_TRUE(list && list->childCount() > 0) << strip->objectName().toStdString();
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* card = list->child(i);
            SCOPED_TRACE(card->text(QAccessible::Name).toStdString());
            EXPECT_EQ(card->role(), QAccessible::Button);
            EXPECT_TRUE(card->state().invisible);
        }
    }
    EXPECT_GE(strips, 2);
}

TEST_F(HelperWickSearchViewTest, TheCopiedLookComesAndGoesOverAFifthOfASecond) {
    open();
    ASSERT_EQ(model->activeSection(), HelperWickSection::pinned);
    int steps = 0;
    QObject::connect(controller.get(), &HelperWickSearchController::cardLooksChanged,
                     [&steps] { ++steps; });
    model->setShowCopiedConfirmation(true);
    EXPECT_EQ(controller->copiedLook(HelperWickSection::pinned, 0), 0.0);
    scheduler.advance(std::chrono::milliseconds(100));
    const double halfway = controller->copiedLook(HelperWickSection::pinned, 0);
    EXPECT_GT(halfway, 0.3);
    EXPECT_LT(halfway, 0.7);
    EXPECT_EQ(controller->copiedLook(HelperWickSection::categories, 0), 0.0);
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(controller->copiedLook(HelperWickSection::pinned, 0), 1.0);
    EXPECT_GE(steps, 6) << "about one step a frame";

    // Going back, the card that was copied turns back even when the selection has moved.
    model->setShowCopiedConfirmation(false);
    model->moveSectionDown();
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_GT(controller->copiedLook(HelperWickSection::pinned, 0), 0.3);
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(controller->copiedLook(HelperWickSection::pinned, 0), 0.0);
    view->grab(); // paints every look without fault
}

QList<QWidget*> dims() {
    QList<QWidget*> out;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("helper_dimming_window") && window->isVisible())
            out << window;
    return out;
}

TEST_F(HelperWickSearchViewTest, DimsFadeInAndOutAndANewSetAppearsWhileTheOldFades) {
    ScreenDimmingWindows windows(scheduler, [] { return true; });
    windows.showAll();
    const QList<QWidget*> first = dims();
    ASSERT_EQ(first.size(), QGuiApplication::screens().size());
    // One dim on each screen, also where screens share coordinates (separate X screens).
    for (QScreen* screen : QGuiApplication::screens())
        EXPECT_EQ(std::count_if(first.begin(), first.end(),
                                [screen](QWidget* w) { return w->screen() == screen; }),
                  1)
            << screen->name().toStdString();
    EXPECT_EQ(first[0]->windowOpacity(), 0.0);
    scheduler.advance(std::chrono::milliseconds(75));
    EXPECT_GT(first[0]->windowOpacity(), 0.5) << "eased out: most of the way at half time";
    EXPECT_LT(first[0]->windowOpacity(), 1.0);
    scheduler.advance(std::chrono::milliseconds(75));
    EXPECT_EQ(first[0]->windowOpacity(), 1.0);

    windows.dismissAll();
    EXPECT_EQ(windows.visibleCount(), 0);
    windows.showAll();
    EXPECT_EQ(windows.visibleCount(), first.size());
    EXPECT_EQ(dims().size(), 2 * first.size()) << "the old set still fades";
    scheduler.advance(std::chrono::milliseconds(75));
    EXPECT_GT(first[0]->windowOpacity(), 0.5) << "eased in: under half way gone at half time";
    EXPECT_LT(first[0]->windowOpacity(), 1.0);
    scheduler.advance(std::chrono::milliseconds(75));
    EXPECT_EQ(dims().size(), first.size());
    windows.dismissAll();
    scheduler.advance(std::chrono::milliseconds(150));
    EXPECT_TRUE(dims().isEmpty());
}

TEST_F(HelperWickSearchViewTest, WithoutACompositorNothingIsDimmed) {
    ScreenDimmingWindows windows(scheduler, [] { return false; });
    windows.showAll();
    EXPECT_TRUE(dims().isEmpty());
    windows.dismissAll();
}

} // namespace
} // namespace penwick::test
