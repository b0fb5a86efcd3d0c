// Voice mode's card without a window manager: the bar heights, the timer text, the re-fit that
// keeps the top edge and centre, and the view's pages, keys and buttons over a state.
#include "ui/dictation/PWVoiceModePanel.h"
#include "ui/dictation/VoiceModeLayout.h"
#include "voice/dictation/VoiceModeCoordinator.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace penwick;
using Page = VoiceModeLayout::Page;

TEST(VoiceModeLayout, BarsAreTallestInTheMiddleWithAFloorOfFour) {
    using VoiceModeLayout::barHeight;
    EXPECT_DOUBLE_EQ(barHeight(1, 10, 20), 32);
    EXPECT_NEAR(barHeight(1, 0, 20), 15.2, 1e-9);
    EXPECT_NEAR(barHeight(1, 19, 20), 16.88, 1e-9);
    for (float level : {0.F, -0.5F, std::numeric_limits<float>::quiet_NaN(),
                        -std::numeric_limits<float>::infinity()})
        for (int i = 0; i < 20; ++i)
            EXPECT_DOUBLE_EQ(barHeight(level, i, 20), 4) << level << " bar " << i;
    // Not capped above 1.
    EXPECT_DOUBLE_EQ(barHeight(2, 10, 20), 60);
    EXPECT_TRUE(VoiceModeLayout::barHeights(1, 0).empty());
    EXPECT_EQ(VoiceModeLayout::waveformWidth(20), 98);
    EXPECT_EQ(VoiceModeLayout::waveformWidth(0), 0);
}

TEST(VoiceModeLayout, TheTimerReadsWholeSecondsAndNeverUndefinedValues) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},
        {59.9, "0:59"},
        {60, "1:00"},
        {3725, "62:05"},
        {-3, "0:00"},
        {std::nan(""), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(VoiceModeLayout::formattedDuration(seconds), QString::fromUtf8(text)) << seconds;
    // Not a time, or far past any recording: a reading of the clock, never undefined arithmetic.
    EXPECT_EQ(VoiceModeLayout::formattedDuration(std::numeric_limits<double>::infinity()), "0:00");
    EXPECT_EQ(VoiceModeLayout::formattedDuration(1e300), "9999:59");
}

TEST(VoiceModeLayout, ARefitKeepsTheTopEdgeAndTheCentre) {
    // y-down: the top edge is the frame's y.
    EXPECT_EQ(VoiceModeLayout::refitFrame(QRect(100, 300, 280, 200), QSize(280, 150)),
              QRect(100, 300, 280, 150));
    EXPECT_EQ(VoiceModeLayout::refitFrame(QRect(100, 300, 280, 200), QSize(300, 200)),
              QRect(90, 300, 300, 200));
    EXPECT_EQ(VoiceModeLayout::refitFrame(QRect(100, 300, 280, 200), QSize(260, 320)),
              QRect(110, 300, 260, 320));
}

namespace {

struct ViewFixture {
    VoiceModeState state;
    VoiceModeView view{state};
    int stops = 0, cancels = 0, resumes = 0, settings = 0, retries = 0;
    QStringList done;

    ViewFixture() {
        state.setCallbacks([this] { ++stops; }, [this] { ++cancels; },
                           [this](const QString& text) { done << text; }, [this] { ++resumes; },
                           [this] { ++settings; });
        state.setOnRetry([this] { ++retries; });
    }
    QPushButton* button(const char* id) {
        return view.findChild<QPushButton*>(QString::fromLatin1(id));
    }
    bool showing(const char* id) {
        QWidget* w = view.findChild<QWidget*>(QString::fromLatin1(id));
        return w && w->isVisibleTo(&view);
    }
};

} // namespace

TEST(VoiceModeView, EachStatusShowsItsPageWithItsButtons) {
    ViewFixture f;
    struct Case {
        VoiceModeStatus status;
        Page page;
        const char* cancel;
        const char* main;
    };
    const Case cases[] = {
        {VoiceModeStatus::streaming(), Page::streaming, "voiceMode_button_cancel_recording",
         "voiceMode_button_stop_recording"},
        {VoiceModeStatus::transcribing(), Page::transcribing,
         "voiceMode_button_cancel_transcribing", "voiceMode_button_cancel_transcribing"},
        {VoiceModeStatus::stopped("Hello there"), Page::stopped,
         "voiceMode_button_cancel_completed", "voiceMode_button_insert"},
        {VoiceModeStatus::failed("No speech was detected. Please try again."), Page::failed,
         "voiceMode_button_cancel_failed", "voiceMode_button_retry"},
        {VoiceModeStatus::permissionDenied(), Page::permission,
         "voiceMode_button_cancel_permission", "voiceMode_button_openSettings"},
    };
    for (const Case& c : cases) {
        f.state.setStatus(c.status);
        EXPECT_EQ(f.view.page(), c.page);
        EXPECT_TRUE(f.showing(c.cancel)) << c.cancel;
        EXPECT_TRUE(f.showing(c.main)) << c.main;
        for (const Case& other : cases) {
            if (other.page != c.page) {
                EXPECT_FALSE(f.showing(other.main)) << other.main;
            }
        }
        EXPECT_EQ(f.view.fittingSize().width(), 280);
        EXPECT_GT(f.view.fittingSize().height(), 60);
    }
    // The outside texts are shown as they are, never as markup.
    f.state.setStatus(VoiceModeStatus::failed("<b>bold</b> & co"));
    auto* failure = f.view.findChild<QLabel*>("voiceMode_text_failure");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), "<b>bold</b> & co");
    EXPECT_EQ(failure->textFormat(), Qt::PlainText);
}

TEST(VoiceModeView, ButtonsAndKeysCallTheStateOncePerPage) {
    ViewFixture f;
    // Recording: Return stops, Escape cancels, modifiers make the keys someone else's.
    EXPECT_TRUE(f.view.handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(f.view.handleKey(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_TRUE(f.view.handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(f.stops, 1);
    EXPECT_EQ(f.cancels, 1);
    f.button("voiceMode_button_stop_recording")->click();
    EXPECT_EQ(f.stops, 2);

    // The transcript: Return inserts exactly the status's text; Escape is the panel's.
    f.state.setStatus(VoiceModeStatus::stopped("  two  lines\nof text "));
    EXPECT_TRUE(f.view.handleKey(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_FALSE(f.view.handleKey(Qt::Key_Escape, Qt::NoModifier));
    f.button("voiceMode_button_insert")->click();
    EXPECT_EQ(f.done, QStringList({"  two  lines\nof text ", "  two  lines\nof text "}));
    // The result page records again too.
    ASSERT_TRUE(f.showing("voiceMode_button_recordAgain"));
    f.button("voiceMode_button_recordAgain")->click();
    EXPECT_EQ(f.resumes, 1);

    // Transcribing: nothing to stop or insert, no keys of its own.
    f.state.setStatus(VoiceModeStatus::transcribing());
    EXPECT_FALSE(f.view.handleKey(Qt::Key_Return, Qt::NoModifier));
    f.button("voiceMode_button_cancel_transcribing")->click();
    EXPECT_EQ(f.cancels, 2);

    // Failed and permission pages: no keys of their own. Retry records anew, or sends a kept
    // recording again, and says which.
    f.state.setStatus(VoiceModeStatus::failed("x"));
    EXPECT_FALSE(f.view.handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(f.view.handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(f.showing("voiceMode_text_keptRecording"));
    EXPECT_EQ(f.button("voiceMode_button_retry")->accessibleDescription(),
              "Starts a new recording");
    f.button("voiceMode_button_retry")->click();
    EXPECT_EQ(f.resumes, 2);
    EXPECT_EQ(f.retries, 0);
    f.state.setHasKeptRecording(true);
    EXPECT_TRUE(f.showing("voiceMode_text_keptRecording"));
    EXPECT_EQ(f.button("voiceMode_button_retry")->accessibleDescription(),
              "Sends your recording again");
    f.button("voiceMode_button_retry")->click();
    EXPECT_EQ(f.retries, 1);
    EXPECT_EQ(f.resumes, 2);
    f.state.setStatus(VoiceModeStatus::permissionDenied());
    EXPECT_FALSE(f.view.handleKey(Qt::Key_Return, Qt::NoModifier));
    f.button("voiceMode_button_openSettings")->click();
    f.button("voiceMode_button_cancel_permission")->click();
    EXPECT_EQ(f.settings, 1);
    EXPECT_EQ(f.cancels, 3);
    EXPECT_EQ(f.stops, 2);
}

// With no callback set, every page still shows its own buttons and texts, and a click or a key
// changes nothing: not the status, not the page, not the texts shown.
TEST(VoiceModeView, WithoutCallbacksEveryButtonIsInertAndEveryPageRenders) {
    VoiceModeState state;
    VoiceModeView view(state);
    const auto visibleTexts = [&view] {
        QStringList texts;
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->isVisibleTo(&view) && !label->text().isEmpty())
                texts << label->text();
        return texts;
    };
    struct Case {
        VoiceModeStatus status;
        Page page;
        QString shows;
        int buttons;
    };
    const Case cases[] = {
        {VoiceModeStatus::streaming(), Page::streaming, "Listening...", 2},
        {VoiceModeStatus::transcribing(), Page::transcribing, "Transcribing...", 1},
        {VoiceModeStatus::stopped("the words"), Page::stopped, "the words", 3},
        {VoiceModeStatus::failed("it broke"), Page::failed, "it broke", 2},
        {VoiceModeStatus::permissionDenied(), Page::permission, "Microphone Access Required", 2},
    };
    for (const Case& c : cases) {
        state.setStatus(c.status);
        ASSERT_EQ(view.page(), c.page) << c.shows.toStdString();
        EXPECT_GT(view.fittingSize().height(), 40);
        const QStringList before = visibleTexts();
        EXPECT_TRUE(before.contains(c.shows)) << before.join(u'|').toStdString();
        QList<QPushButton*> shown;
        for (QPushButton* b : view.findChildren<QPushButton*>())
            if (b->isVisibleTo(&view))
                shown << b;
        EXPECT_EQ(shown.size(), c.buttons) << c.shows.toStdString();
        for (QPushButton* b : shown)
            b->click();
        view.handleKey(Qt::Key_Return, Qt::NoModifier);
        view.handleKey(Qt::Key_Escape, Qt::NoModifier);
        EXPECT_EQ(state.status(), c.status) << c.shows.toStdString();
        EXPECT_EQ(view.page(), c.page);
        EXPECT_EQ(visibleTexts(), before);
    }
}

TEST(VoiceModeView, LiveTextShrinksTheWaveAndItsBoxStopsGrowing) {
    ViewFixture f;
    auto* wave = f.view.findChild<QWidget*>("voiceMode_waveform");
    ASSERT_TRUE(wave);
    const int bare = f.view.fittingSize().height();
    EXPECT_EQ(wave->maximumHeight(), 32);
    EXPECT_FALSE(f.showing("voiceMode_text_livePreview_box"));

    f.state.setLiveText(QString());
    EXPECT_FALSE(f.showing("voiceMode_text_livePreview_box")) << "empty text shows no box";
    f.state.setLiveText(QStringLiteral("hello"));
    EXPECT_TRUE(f.showing("voiceMode_text_livePreview_box"));
    EXPECT_EQ(wave->maximumHeight(), 20);
    const int withLine = f.view.fittingSize().height();
    EXPECT_GT(withLine, bare);

    QString longText;
    for (int i = 0; i < 80; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    f.state.setLiveText(longText);
    auto* scroll = f.view.findChild<QLabel*>("voiceMode_text_livePreview")->parentWidget();
    while (scroll && !qobject_cast<QScrollArea*>(scroll))
        scroll = scroll->parentWidget();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->maximumHeight(), 80);

    // Stopping takes the live text's row away; the wave is full height again on a new recording.
    f.state.setStatus(VoiceModeStatus::stopped(longText));
    EXPECT_FALSE(f.showing("voiceMode_text_livePreview_box"));
    auto* result = f.view.findChild<QLabel*>("voiceMode_text_transcribedResult");
    ASSERT_TRUE(result);
    f.view.fittingSize();
    QWidget* resultScroll = result->parentWidget();
    while (resultScroll && !qobject_cast<QScrollArea*>(resultScroll))
        resultScroll = resultScroll->parentWidget();
    ASSERT_TRUE(resultScroll);
    EXPECT_EQ(resultScroll->maximumHeight(), 120);
    f.state.setLiveText(std::nullopt);
    f.state.setStatus(VoiceModeStatus::streaming());
    EXPECT_EQ(wave->maximumHeight(), 32);
}
