// The transcription panel's logic on virtual time: pill or page and width per status and screen
// reader, hover delays and size reports, a failure that waits for the user, placement on a
// screen, the page texts and the elapsed-time format.
#include "ui/dictation/TranscribePanelModel.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace penwick;
using Kind = TranscribeStatus::Kind;

namespace {

struct Fixture {
    VirtualScheduler scheduler;
    TranscribeState state{scheduler};
    bool screenReader = false;
    int sizeChanges = 0;
    std::unique_ptr<TranscribePanelModel> model = make();

    std::unique_ptr<TranscribePanelModel> make() {
        auto m = std::make_unique<TranscribePanelModel>(state, scheduler,
                                                        [this] { return screenReader; });
        m->onSizeChange = [this] { ++sizeChanges; };
        return m;
    }
};

TranscribeStatus statusOf(Kind kind) {
    if (kind == Kind::failed)
        return TranscribeStatus::failed(QStringLiteral("No speech"));
    if (kind == Kind::stopped)
        return TranscribeStatus::stopped(QStringLiteral("text"));
    return TranscribeStatus::of(kind);
}

} // namespace

TEST(TranscribePanelModel, WidthAndPillFollowStatusAndScreenReader) {
    struct Case {
        Kind kind;
        int width;       // screen reader off, pointer away
        int widthReader; // screen reader on
    };
    const Case cases[] = {
        {Kind::recording, 180, 380},
        {Kind::transcribing, 180, 380},
        {Kind::retrieving, 180, 380},
        {Kind::composing, 180, 380},
        {Kind::copied, 180, 380},
        {Kind::stopped, 180, 380},
        // The reason of a failure shows without hovering.
        {Kind::failed, 380, 380},
        {Kind::permissionRequired, 380, 380},
        {Kind::aiConsentRequired, 420, 420},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.state.setStatus(statusOf(c.kind));
        EXPECT_EQ(f.model->panelWidth(), c.width) << int(c.kind);
        EXPECT_EQ(f.model->isMinimized(), c.width == 180) << int(c.kind);
        EXPECT_EQ(TranscribeTexts::pillId(f.state.status()).isEmpty(), c.width != 180);
        f.screenReader = true;
        f.model->screenReaderChanged();
        EXPECT_EQ(f.model->panelWidth(), c.widthReader) << int(c.kind);
        EXPECT_FALSE(f.model->isMinimized());
    }
}

TEST(TranscribePanelModel, HoverExpandsAfterATenthAndCollapsesAfterLeaving) {
    Fixture f;
    // A pass shorter than the enter delay changes nothing.
    f.model->handleHover(true);
    f.scheduler.advanceSeconds(0.09);
    f.model->handleHover(false);
    f.scheduler.advanceSeconds(1);
    EXPECT_TRUE(f.model->isMinimized());
    EXPECT_EQ(f.sizeChanges, 0);

    f.model->handleHover(true);
    f.scheduler.advanceSeconds(0.1);
    EXPECT_FALSE(f.model->isMinimized());
    EXPECT_EQ(f.model->panelWidth(), 380);
    // The switch itself and the enter delay's own report.
    EXPECT_EQ(f.sizeChanges, 2);

    // Coming back within the leave delay keeps the page.
    f.model->handleHover(false);
    f.scheduler.advanceSeconds(0.4);
    f.model->handleHover(true);
    f.scheduler.advanceSeconds(1);
    EXPECT_FALSE(f.model->isMinimized());
    EXPECT_EQ(f.sizeChanges, 2);

    f.model->handleHover(false);
    f.scheduler.advanceSeconds(0.47);
    EXPECT_FALSE(f.model->isMinimized());
    f.scheduler.advanceSeconds(0.01);
    EXPECT_TRUE(f.model->isMinimized());
    EXPECT_EQ(f.sizeChanges, 4);
}

TEST(TranscribePanelModel, EveryNewStatusAsksForAFitOnce) {
    Fixture f;
    f.state.setStatus(TranscribeStatus::of(Kind::transcribing));
    EXPECT_EQ(f.sizeChanges, 1);
    // Pill to page: one for the switch, one for the status.
    f.state.setStatus(TranscribeStatus::of(Kind::aiConsentRequired));
    EXPECT_EQ(f.sizeChanges, 3);
    // A new message while still failed is the same status.
    f.state.setStatus(TranscribeStatus::failed(QStringLiteral("a")));
    const int before = f.sizeChanges;
    f.state.setStatus(TranscribeStatus::failed(QStringLiteral("b")));
    EXPECT_EQ(f.sizeChanges, before);
}

// A failure never closes by itself and never folds into the pill, hovered or not: the user
// retries or dismisses it.
TEST(TranscribePanelModel, AFailureStaysOpenUntilTheUserActs) {
    Fixture f;
    f.state.setStatus(TranscribeStatus::failed(QStringLiteral("No speech")));
    f.model->handleHover(true);
    f.scheduler.advanceSeconds(1);
    f.model->handleHover(false);
    f.scheduler.advanceSeconds(60);
    EXPECT_FALSE(f.model->isMinimized());
    EXPECT_EQ(f.model->panelWidth(), 380);
    EXPECT_EQ(f.scheduler.pendingCount(), 0u) << "a timer waits to close the failure";
}

TEST(TranscribePanelModel, RetryOffersWhatIsKept) {
    VirtualScheduler scheduler;
    TranscribeState state(scheduler);
    state.setStatus(TranscribeStatus::failed(QStringLiteral("x")));
    EXPECT_EQ(retryOffer(state), RetryOffer::none);
    state.setHasKeptRecording(true);
    EXPECT_EQ(retryOffer(state), RetryOffer::transcription);
    state.setReplyTranscriptSnapshot(QStringLiteral("kept words"));
    EXPECT_EQ(retryOffer(state), RetryOffer::compose);
    // Only a failure offers anything.
    state.setStatus(TranscribeStatus::of(Kind::transcribing));
    EXPECT_EQ(retryOffer(state), RetryOffer::none);
    // A new recording keeps nothing.
    state.resetForRecording();
    state.setStatus(TranscribeStatus::failed(QStringLiteral("x")));
    EXPECT_EQ(retryOffer(state), RetryOffer::none);
}

TEST(TranscribePanelModel, PlacementKeepsTheTopAndClampsAtTheBottom) {
    const QRect screen(0, 0, 1000, 1000);
    struct Case {
        int height;
        int margin;
        int y;
        int delta;
        bool escapes;
    };
    const Case cases[] = {
        {100, 8, 780, 0, false},
        {300, 8, 692, 88, false},
        {300, 20, 680, 100, false},
        {995, 8, -3, 783, true},
    };
    for (const Case& c : cases) {
        const PanelPlacement p = placeTranscribePanel(screen, {380, c.height}, 0.78, c.margin);
        EXPECT_EQ(p.rect, QRect(310, c.y, 380, c.height)) << c.height;
        EXPECT_EQ(p.bottomClampDelta(), c.delta) << c.height;
        EXPECT_EQ(p.escapes, c.escapes) << c.height;
    }
    // The pill on a full-HD screen; a screen that does not start at the origin.
    EXPECT_EQ(placeTranscribePanel({0, 0, 1920, 1080}, {180, 36}, 0.78).rect.topLeft(),
              QPoint(870, 842));
    EXPECT_EQ(placeTranscribePanel({1920, 100, 1280, 800}, {380, 40}, 0.5).rect.topLeft(),
              QPoint(1920 + 450, 500));
}

TEST(TranscribePanelModel, ElapsedTimeReadsMinutesAndSeconds) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},
        {9.99, "0:09"},
        {59.9, "0:59"},
        {60, "1:00"},
        {61.5, "1:01"},
        {3600, "60:00"},
        {6000, "100:00"},
        {-5, "0:00"},
        {std::nan(""), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
        // Not a time at all: nothing has been recorded that can be shown.
        {std::numeric_limits<double>::infinity(), "0:00"},
        // Beyond any recording: the clock stops at its widest reading.
        {599940, "9999:00"},
        {599999.9, "9999:59"},
        {600000, "9999:59"},
        {1e30, "9999:59"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatElapsed(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(TranscribePanelModel, PagesSayWhatHappensAndWhatToDo) {
    using K = PWDictationActivationKey;
    using P = PWDictationPasteMode;
    struct Case {
        TranscribeStatus status;
        RetryOffer retry;
        K key;
        P paste;
        QString app;
        QString body;
        QString hint;
    };
    const Case cases[] = {
        {statusOf(Kind::recording),
         RetryOffer::none,
         K::capsLock,
         P::autoPaste,
         {},
         {},
         "Tap Caps Lock again to finish"},
        {statusOf(Kind::recording),
         RetryOffer::none,
         K::fnKey,
         P::autoPaste,
         {},
         {},
         "Tap Globe (FN) Key again to finish"},
        {statusOf(Kind::transcribing),
         RetryOffer::none,
         K::fnKey,
         P::autoPaste,
         {},
         "Transcribing\u2026",
         "Converting your speech to text"},
        {statusOf(Kind::retrieving),
         RetryOffer::none,
         K::fnKey,
         P::autoPaste,
         {},
         "Searching templates\u2026",
         "Looking through your templates"},
        {statusOf(Kind::composing),
         RetryOffer::none,
         K::fnKey,
         P::autoPaste,
         {},
         "Composing reply\u2026",
         "Composing your reply"},
        {statusOf(Kind::copied), RetryOffer::none, K::fnKey, P::autoPaste, "Mail", "Done",
         "Pasting into Mail"},
        {statusOf(Kind::stopped),
         RetryOffer::none,
         K::fnKey,
         P::autoPaste,
         {},
         "Done",
         "Pasting into the previous app"},
        {statusOf(Kind::stopped), RetryOffer::none, K::fnKey, P::clipboardOnly, "Mail", "Done",
         "Copied to clipboard"},
        {statusOf(Kind::failed),
         RetryOffer::none,
         K::fnKey,
         P::autoPaste,
         {},
         "No speech",
         "Click Dismiss to close"},
        {statusOf(Kind::failed),
         RetryOffer::transcription,
         K::fnKey,
         P::autoPaste,
         {},
         "No speech",
         "Your recording is kept: click Retry to send it again"},
        {statusOf(Kind::failed),
         RetryOffer::compose,
         K::fnKey,
         P::autoPaste,
         {},
         "No speech",
         "Click Retry to re-run with the same dictation"},
        {statusOf(Kind::aiConsentRequired), RetryOffer::none, K::fnKey, P::autoPaste, {}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranscribeTexts::pageBody(c.status), c.body)
            << c.status.description().toStdString();
        EXPECT_EQ(TranscribeTexts::pageHint(c.status, c.retry, c.key, c.paste, c.app), c.hint)
            << c.status.description().toStdString();
    }
    EXPECT_EQ(TranscribeTexts::pillAccessibleName(statusOf(Kind::recording),
                                                  PWTranscriptionMode::defaultMode),
              QString::fromUtf8("Recording in As-Spoken mode \u2014 hover to expand"));
    EXPECT_EQ(TranscribeTexts::pillId(statusOf(Kind::stopped)),
              "com.vantu.penwick.transcribe.panel.minimized.done");
}
