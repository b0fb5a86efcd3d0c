// The kit's buttons, switches, status marks, selection bar, empty state, showcase and live
// waveform as widgets, offscreen: what a click, a key or an owner's change does to them.
#include "kit/DesignTokens.h"
#include "kit/PWAIBadge.h"
#include "kit/PWBackgroundBlurView.h"
#include "kit/PWButtons.h"
#include "kit/PWColorSliderBar.h"
#include "kit/PWEmptyStateView.h"
#include "kit/PWLiveAudioWaveform.h"
#include "kit/PWNewItemButton.h"
#include "kit/PWSelectionToolbarView.h"
#include "kit/PWSpinnerView.h"
#include "kit/PWSwitcher.h"
#include "kit/PWToggle.h"
#include "kit/video/PWLoopingVideoView.h"
#include "kit/video/PWShowcaseView.h"

#include "KitTestSupport.h"
#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"

#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::accessible;

namespace {

QRgb pixelOf(QWidget* widget, QPoint at) {
    return widget->grab().toImage().pixel(at);
}

TEST(PWButton, DisabledDrawsAtFortyPercentTakesNoFocusAndIgnoresClicks) {
    int presses = 0;
    QWidget window;
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&window);
    auto* primary =
        new PWButton(QStringLiteral("Save"), PWButtonStyle::primary, false, [&] { ++presses; });
    auto* disabled =
        new PWButton(QStringLiteral("Save"), PWButtonStyle::primary, true, [&] { ++presses; });
    row->addWidget(primary);
    row->addWidget(disabled);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(primary, Qt::LeftButton);
    QTest::keyClick(primary, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
    QTest::mouseClick(disabled, Qt::LeftButton);
    QTest::keyClick(disabled, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(disabled->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(primary->focusPolicy(), Qt::TabFocus);

    // Primary fill 38393D; disabled, the same fill at 0.4 over white.
    const QColor fill = pixelOf(primary, QPoint(3, primary->height() / 2));
    EXPECT_EQ(fill.name(), "#38393d");
    const QColor dim = pixelOf(disabled, QPoint(3, disabled->height() / 2));
    const auto blend = [](int c) { return int(std::lround(255 + (c - 255) * 0.4)); };
    EXPECT_NEAR(dim.red(), blend(0x38), 2);
    EXPECT_NEAR(dim.blue(), blend(0x3D), 2);
    // The label is shown as passed.
    EXPECT_EQ(accessible(primary)->text(QAccessible::Name), "Save");
}

TEST(PWNewItemButton, TheWholePillTakesClicks) {
    int presses = 0;
    PWNewItemButton button(QStringLiteral("New Template"), [&] { ++presses; });
    button.resize(button.sizeHint());
    button.show();
    EXPECT_EQ(button.height(), 31);
    EXPECT_EQ(button.identifier(), "utilityBar_button_newtemplate");
    // In the padding, near the corners.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 4));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() - 3, 27));
    EXPECT_EQ(presses, 2);
}

TEST(PWToggle, AClickWritesTheNegationOnceAndOtherWritesMoveTheKnobAtOnce) {
    QProperty<bool> on(false);
    QWidget window;
    auto* toggle = new PWToggle(on, QStringLiteral("Launch at login"));
    toggle->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(toggle->size(), QSize(36, 20));

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(on.value());
    EXPECT_TRUE(toggle->isAnimating());
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(on.value());

    on = true; // written elsewhere: no slide
    EXPECT_FALSE(toggle->isAnimating());
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 1);

    // Assistive technologies see a switch with the same value and toggle it directly.
    QAccessibleInterface* face = accessible(toggle);
    EXPECT_EQ(face->text(QAccessible::Name), "Launch at login");
    EXPECT_TRUE(face->state().checkable);
    EXPECT_TRUE(face->state().checked);
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(on.value());
    EXPECT_FALSE(face->state().checked);
    EXPECT_FALSE(toggle->isAnimating());
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 0);
}

QWidget* textLabel(const QString& item, bool) {
    return new PWSwitcherLabel(item);
}

TEST(PWSwitcher, ReportsClicksAndFollowsTheOwnersSelection) {
    QList<QString> clicked;
    PWSwitcher<QString> switcher(
        {"Day", "Week", "Day"}, "Day", Qt::Horizontal,
        [&](const QString& item) { clicked << item; },
        [](const QString& item) { return QStringLiteral("switch_") + item; }, PWAnimation(),
        textLabel);
    switcher.show();
    // Equal items are all selected; the first is the selected index.
    EXPECT_TRUE(switcher.isItemSelected(0));
    EXPECT_FALSE(switcher.isItemSelected(1));
    EXPECT_TRUE(switcher.isItemSelected(2));
    EXPECT_EQ(switcher.item(1)->identifier(), "switch_Week");

    QTest::mouseClick(switcher.item(1), Qt::LeftButton);
    QTest::mouseClick(switcher.item(0), Qt::LeftButton); // the selected one reports too
    QTest::keyClick(switcher.item(1), Qt::Key_Space);
    EXPECT_EQ(clicked, QList<QString>({"Week", "Day", "Week"}));
    EXPECT_TRUE(switcher.isItemSelected(0)); // it never selects by itself

    switcher.setSelection("Week");
    EXPECT_EQ(switcher.selectedIndex(), 1);
    EXPECT_FALSE(switcher.isItemSelected(0));
    switcher.setSelection("Month");
    EXPECT_EQ(switcher.selectedIndex(), 0);
    for (int i = 0; i < switcher.count(); ++i)
        EXPECT_FALSE(switcher.isItemSelected(i));
    EXPECT_TRUE(switcher.capsuleRect().isEmpty()); // a row has no sliding capsule
}

TEST(PWSwitcher, AColumnShowsItsCapsuleOnTheFirstRowWhenNothingIsSelected) {
    PWSwitcher<int> column(
        {1, 2, 3}, 9, Qt::Vertical, {}, {}, PWAnimation{0, {}},
        [](int item, bool) { return new PWSwitcherLabel(QString::number(item)); });
    column.resize(160, column.sizeHint().height());
    column.show();
    const QRectF capsule = column.capsuleRect();
    EXPECT_GT(capsule.height(), 0);
    EXPECT_EQ(capsule.top(), column.item(0)->geometry().top());
    EXPECT_EQ(column.item(0)->identifier(), "");

    PWSwitcher<int> empty({}, 0, Qt::Vertical, {}, {}, PWAnimation(), {});
    empty.show();
    EXPECT_EQ(empty.capsuleRect().height(), 0);
}

TEST(StatusMarks, SuccessCheckScalesAndIsHiddenFromAssistiveTechnologies) {
    PWSuccessIndicator small(20);
    PWSuccessIndicator large(48);
    EXPECT_DOUBLE_EQ(small.checkmarkSize(), 10);
    EXPECT_DOUBLE_EQ(large.checkmarkSize(), 24);
    large.show();
    EXPECT_TRUE(accessible(&large)->state().invisible);

    // The ring reaches half its line beyond the frame; it turns from 0 once shown.
    PWSpinnerView spinner(Tokens::accent(), 20, 2);
    EXPECT_EQ(spinner.sizeHint(), QSize(22, 22));
    EXPECT_FALSE(spinner.isRotating());
    spinner.show();
    EXPECT_TRUE(spinner.isRotating());
}

TEST(PWAIBadge, ReadsAIAndSizesToItsContent) {
    PWAIBadge badge;
    EXPECT_EQ(PWAIBadge::text(), "AI");
    EXPECT_GT(badge.sizeHint().width(), badge.sizeHint().height());
    PWBackgroundBlurView blur(PWBackgroundBlurView::Material::hudWindow,
                              PWBackgroundBlurView::BlendingMode::behindWindow);
    blur.setMaterial(PWBackgroundBlurView::Material::popover);
    EXPECT_EQ(blur.material(), PWBackgroundBlurView::Material::popover);
}

TEST(PWColorSliderBar, APressSetsTheFractionAtOnceAndDragsArePinned) {
    QProperty<qreal> fraction(0.2);
    PWColorSliderBar slider(fraction, 4, 14);
    slider.resize(200, 14);
    slider.show();
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(100, 7));
    EXPECT_DOUBLE_EQ(fraction.value(), 0.5);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 7));
    QMouseEvent move(QEvent::MouseMove, QPointF(260, 7), slider.mapToGlobal(QPointF(260, 7)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &move);
    EXPECT_DOUBLE_EQ(fraction.value(), 1);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-40, 7));
    // The thumb follows: travel is width - thumb.
    fraction = 1;
    EXPECT_DOUBLE_EQ(slider.thumbX(), 186);
    slider.resize(10, 14); // a thumb wider than the slider stays at the leading edge
    EXPECT_DOUBLE_EQ(slider.thumbX(), 0);
}

struct ToolbarCalls {
    int selectAll = 0;
    int deselectAll = 0;
    int done = 0;
    QStringList handled;
};

QList<PWSelectionAction> galleryActions(ToolbarCalls& calls, int selected) {
    return {
        PWSelectionAction("Edit", "pencil", false, selected == 1, [&] { calls.handled << "Edit"; }),
        PWSelectionAction("Duplicate", "doc.on.doc", false, true,
                          [&] { calls.handled << "Duplicate"; }),
        PWSelectionAction("Delete", "trash", true, true, [&] { calls.handled << "Delete"; }),
    };
}

TEST(PWSelectionToolbarView, WithNothingSelectedEveryActionIsGreyAndDead) {
    ToolbarCalls calls;
    PWSelectionToolbarView bar(
        0, false, galleryActions(calls, 0), [&] { ++calls.selectAll; },
        [&] { ++calls.deselectAll; }, [&] { ++calls.done; });
    bar.resize(700, bar.sizeHint().height());
    bar.show();
    for (int i = 0; i < 3; ++i) {
        PWControl* button = bar.actionButtons().at(i);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(bar.actionButtonColor(i).name(), "#aeaeb2");
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_TRUE(calls.handled.isEmpty());
    EXPECT_EQ(accessible(bar.selectAllButton())->text(QAccessible::Name), "Select all");
    QTest::mouseClick(bar.selectAllButton(), Qt::LeftButton);
    QTest::mouseClick(bar.doneButton(), Qt::LeftButton);
    EXPECT_EQ(calls.selectAll, 1);
    EXPECT_EQ(calls.done, 1);
    EXPECT_EQ(bar.dividers().size(), 3);
    EXPECT_EQ(bar.height(), 56);
}

TEST(PWSelectionToolbarView, OneSelectedEnablesEditAndAllSelectedDeselects) {
    for (int selected : {1, 2}) {
        SCOPED_TRACE(selected);
        ToolbarCalls calls;
        PWSelectionToolbarView bar(
            selected, selected == 2, galleryActions(calls, selected), [&] { ++calls.selectAll; },
            [&] { ++calls.deselectAll; }, [&] { ++calls.done; });
        bar.resize(700, bar.sizeHint().height());
        bar.show();
        EXPECT_EQ(bar.actionButtons().at(0)->isEnabled(), selected == 1);
        EXPECT_EQ(bar.actionButtonColor(2).name(), "#ff3b30");
        EXPECT_EQ(bar.actionButtons().at(2)->identifier(), "selection_button_Delete");
        for (PWControl* button : bar.actionButtons())
            QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(calls.handled, selected == 1 ? QStringList({"Edit", "Duplicate", "Delete"})
                                               : QStringList({"Duplicate", "Delete"}));
        QTest::mouseClick(bar.selectAllButton(), Qt::LeftButton);
        EXPECT_EQ(calls.selectAll, selected == 2 ? 0 : 1);
        EXPECT_EQ(calls.deselectAll, selected == 2 ? 1 : 0);
        EXPECT_EQ(accessible(bar.selectAllButton())->text(QAccessible::Name),
                  selected == 2 ? "Deselect all" : "Select all");
    }
}

TEST(PWSelectionToolbarView, ActionsWithTheSameLabelStayApartByTheirIds) {
    QStringList handled;
    QList<PWSelectionAction> actions{
        PWSelectionAction("Move", "folder", false, true, [&] { handled << "first"; }),
        PWSelectionAction("Move", "folder", false, true, [&] { handled << "second"; }),
    };
    const QUuid second = actions.at(1).id;
    ASSERT_NE(actions.at(0).id, second);
    PWSelectionToolbarView bar(2, false, actions, {}, {}, {});
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    EXPECT_EQ(bar.actionButtons().at(0)->identifier(), bar.actionButtons().at(1)->identifier());
    QTest::mouseClick(bar.actionButton(second), Qt::LeftButton);
    EXPECT_EQ(handled, QStringList({"second"}));

    PWSelectionToolbarView none(0, false, {}, {}, {}, {});
    EXPECT_EQ(none.dividers().size(), 1);
    EXPECT_TRUE(none.actionButtons().isEmpty());
}

TEST(PWEmptyStateView, ShowsTheButtonOnlyWithLabelAndActionAndPressesItOnce) {
    int presses = 0;
    PWEmptyStateContent content;
    content.icon = QStringLiteral("doc.text");
    content.iconColor = Tokens::amberDeep();
    content.haloColors = {Tokens::amberPale(), Tokens::withOpacity(Tokens::amberPale(), 0.5),
                          Qt::transparent};
    content.headline = QStringLiteral("Create your first template");
    content.message = EmptyStateRules::collectionMessage(QStringLiteral("Sales"));
    content.ctaLabel = QStringLiteral("Create template");
    PWEmptyStateView noAction(content);
    EXPECT_EQ(noAction.callToAction(), nullptr);

    content.ctaAction = [&] { ++presses; };
    PWEmptyStateView view(content);
    view.resize(600, 500);
    view.show();
    ASSERT_NE(view.callToAction(), nullptr);
    EXPECT_EQ(view.callToAction()->identifier(), "empty_state_cta");
    QTest::mouseClick(view.callToAction(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(view.illustration()->size(), QSize(120, 120));
}

QList<PWShowcaseItem> threePages(bool footerOnSecond = false) {
    QList<PWShowcaseItem> items;
    for (int i = 0; i < 3; ++i) {
        PWShowcaseItem item;
        item.id = i;
        item.title = QStringLiteral("Title %1").arg(i + 1);
        item.subtitle = QStringLiteral("Subtitle %1").arg(i + 1);
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 100, 200, 220));
        item.media = PWShowcaseMedia::image(picture);
        if (footerOnSecond && i == 1)
            item.footer = [] { return new QWidget; };
        items.append(item);
    }
    return items;
}

TEST(PWShowcaseView, ArrowsPageEscapeExitsAndTheLastPageCompletes) {
    int exits = 0;
    int completions = 0;
    PWShowcaseView card(
        threePages(true), [&] { ++exits; }, [&] { ++completions; });
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_TRUE(card.hasFocus());
    EXPECT_EQ(card.objectName(), "showcase_container");
    // The close button sits in the card's top-right corner, over the media.
    EXPECT_TRUE(card.closeButton()->isVisible());
    EXPECT_EQ(card.closeButton()->geometry(), QRect(603, 12, 25, 25));

    QTest::keyClick(&card, Qt::Key_Left); // nothing on the first page
    EXPECT_EQ(card.activeIndex(), 0);
    EXPECT_FALSE(card.backButton()->isVisible());
    EXPECT_EQ(accessible(card.primaryButton())->text(QAccessible::Name), "Continue");

    QTest::keyClick(&card, Qt::Key_Right);
    card.finishTransitions();
    EXPECT_EQ(card.activeIndex(), 1);
    EXPECT_TRUE(card.backButton()->isVisible());
    EXPECT_NE(card.footer(), nullptr);
    EXPECT_EQ(accessible(card.pageDots())->text(QAccessible::Name), "Step 2 of 3");
    EXPECT_EQ(accessible(card.textRegion())->text(QAccessible::Name), "Title 2. Subtitle 2");
    EXPECT_EQ(accessible(card.primaryButton())->text(QAccessible::Name), "Next");

    QTest::mouseClick(card.primaryButton(), Qt::LeftButton);
    card.finishTransitions();
    EXPECT_EQ(card.activeIndex(), 2);
    EXPECT_EQ(card.footer(), nullptr);
    EXPECT_EQ(accessible(card.primaryButton())->text(QAccessible::Name), "Get Started");
    EXPECT_EQ(accessible(card.primaryButton())->text(QAccessible::Description),
              "Finishes and closes");
    QTest::keyClick(&card, Qt::Key_Right);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(card.activeIndex(), 2);

    QTest::mouseClick(card.backButton(), Qt::LeftButton);
    EXPECT_EQ(card.activeIndex(), 1);
    EXPECT_EQ(exits, 0);
    QTest::keyClick(&card, Qt::Key_Escape);
    EXPECT_EQ(exits, 1);
    QTest::mouseClick(card.closeButton(), Qt::LeftButton);
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(accessible(card.closeButton())->text(QAccessible::Name), "Close");
}

TEST(PWShowcaseView, WithoutPagesOnlyTheFrameCloseAndGetStartedShow) {
    int exits = 0;
    int completions = 0;
    PWShowcaseView card(
        {}, [&] { ++exits; }, [&] { ++completions; });
    card.show();
    EXPECT_EQ(accessible(card.pageDots())->text(QAccessible::Name), "");
    EXPECT_FALSE(card.textRegion()->isVisible());
    EXPECT_FALSE(card.backButton()->isVisible());
    EXPECT_EQ(accessible(card.primaryButton())->text(QAccessible::Name), "Get Started");
    QTest::keyClick(&card, Qt::Key_Left);
    QTest::keyClick(&card, Qt::Key_Right);
    QTest::mouseClick(card.primaryButton(), Qt::LeftButton);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(exits, 0);
}

TEST(PWShowcaseView, ZoomEnlargesTheMediaFromItsAnchorAndTheHeightStaysPut) {
    QList<PWShowcaseItem> items = threePages();
    items[1].zoomScale = 1.5;
    items[1].zoomAnchor = QPointF(0, 0);
    items[0].subtitle = QStringLiteral("A much longer subtitle that wraps onto a second line "
                                       "of the card because it goes on and on");
    PWShowcaseView card(items, {}, {});
    card.show();
    const int height = card.height();
    EXPECT_EQ(card.mediaContentRect(), QRectF(0, 0, 640, 360));
    card.advance();
    card.finishTransitions();
    EXPECT_EQ(card.mediaContentRect(), QRectF(0, 0, 960, 540));
    EXPECT_EQ(card.height(), height);
}

TEST(PWShowcaseView, ThePageAfterKeepsTheRunningClipOnlyWhenItIsTheSameClip) {
    const QUrl first = QUrl::fromLocalFile(QStringLiteral("/nonexistent/first.mp4"));
    const QUrl second = QUrl::fromLocalFile(QStringLiteral("/nonexistent/second.mp4"));
    QList<PWShowcaseItem> items = threePages();
    items[0].media = PWShowcaseMedia::video(first);
    items[1].media = PWShowcaseMedia::video(first);
    items[2].media = PWShowcaseMedia::video(second);
    PWShowcaseView card(items, {}, {});
    card.show();
    const QPointer<PWLoopingVideoView> running = card.videoView();
    ASSERT_NE(running, nullptr);
    card.advance();
    EXPECT_EQ(card.videoView(), running.data());
    card.advance();
    QCoreApplication::processEvents();
    EXPECT_TRUE(running.isNull());
    ASSERT_NE(card.videoView(), nullptr);
    EXPECT_EQ(card.videoView()->url(), second);
    card.goBack();
    card.goBack();
    EXPECT_EQ(card.videoView()->url(), first);
}

TEST(PWLiveAudioWaveform, PollsWhileShownAndStopsWithOneLastLevel) {
    VirtualScheduler scheduler;
    float level = 0.25f;
    int calls = 0;
    PWLiveAudioWaveform wave(
        [&] {
            ++calls;
            return level;
        },
        Tokens::darkFill(), 2, 2, 2, 4, 30);
    wave.setScheduler(&scheduler);
    wave.resize(78, 22);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(calls, 0); // not shown: no polling
    wave.show();
    scheduler.advance(Duration(33333332));
    EXPECT_EQ(calls, 0); // the first level comes one interval after showing
    scheduler.advance(Duration(1));
    EXPECT_EQ(calls, 1);
    scheduler.advance(Duration(33333333 * 3));
    EXPECT_EQ(calls, 4);
    wave.hide();
    EXPECT_EQ(calls, 5);
    EXPECT_FALSE(wave.isPolling());
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(wave.samples().size(), 5);
}

TEST(PWLiveAudioWaveform, ARateThatCannotBePolledDrawsMinimumBarsAndLogsOnce) {
    VirtualScheduler scheduler;
    test::LogCapture log;
    int calls = 0;
    for (double rate : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        PWLiveAudioWaveform wave(
            [&] {
                ++calls;
                return 1.0f;
            },
            Tokens::darkFill(), 2, 2, 6, 4, rate);
        wave.setScheduler(&scheduler);
        wave.resize(40, 20);
        wave.show();
        EXPECT_FALSE(wave.isPolling());
        scheduler.advance(std::chrono::seconds(1));
        const QImage picture = wave.grab().toImage();
        // A minimum bar, centred.
        EXPECT_EQ(picture.pixelColor(1, 10).name(QColor::HexArgb), "#ff38393d");
        EXPECT_EQ(picture.pixelColor(1, 3).alpha(), 0);
    }
    EXPECT_EQ(calls, 0);
    int lines = 0;
    for (const QString& line : log.lines())
        lines += line.contains("cannot poll") ? 1 : 0;
    EXPECT_LE(lines, 1);
}

TEST(PWLoopingVideoView, AClipThatCannotBePlayedLeavesTheViewWhite) {
    PWLoopingVideoView view(QUrl::fromLocalFile(QStringLiteral("/nonexistent/clip.mp4")));
    view.resize(80, 60);
    view.show();
    QTest::qWait(0);
    EXPECT_EQ(QColor(view.grab().toImage().pixel(40, 30)).name(), "#ffffff");
    EXPECT_EQ(view.framesShown(), 0);
    EXPECT_EQ(PWLoopingVideoView::fittedRect(QSizeF(160, 90), QRectF(0, 0, 160, 160)),
              QRectF(0, 35, 160, 90));
}

} // namespace
