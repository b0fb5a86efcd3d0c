// Where the suggestion panel goes: under the caret, the element or the pointer, inside the
// screen; and how it grows and shrinks in place.
#include "expansion/SnippetSuggestionPanel.h"

#include "foundation/VirtualScheduler.h"
#include "platform/accessibility/AccessibilityReader.h"
#include "platform/windows/FrontmostApplicationSource.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

const QRect screen(0, 0, 1920, 1080);
// The available area leaves out a 40-pixel panel at the bottom.
const QList<QPair<QRect, QRect>> screens = {{screen, QRect(0, 0, 1920, 1040)}};
const QSize size(240, 64);
const QPoint pointer(500, 600);

FocusedElement element(std::optional<QRect> caret, std::optional<QRect> frame) {
    FocusedElement out;
    out.caretBounds = caret;
    out.frame = frame;
    return out;
}

TEST(SnippetSuggestionPanelTest, AnchorsUnderTheCaretTheElementOrThePointer) {
    struct Row {
        const char* name;
        std::optional<FocusedElement> focused;
        QPoint origin;
    };
    const QList<Row> rows = {
        {"zero-width caret of positive height", element(QRect(300, 200, 0, 18), {}),
         QPoint(300, 238)},
        {"no caret: the element's bottom-left", element({}, QRect(100, 150, 400, 30)),
         QPoint(100, 200)},
        {"tall element: its left edge at the pointer's height",
         element({}, QRect(100, 150, 400, 500)), QPoint(100, 620)},
        {"empty caret rectangle falls back to the element",
         element(QRect(300, 200, 0, 0), QRect(100, 150, 400, 30)), QPoint(100, 200)},
        {"caret off every screen falls back to the pointer", element(QRect(5000, 5000, 0, 18), {}),
         QPoint(508, 608)},
        {"no focused element: beside the pointer", std::nullopt, QPoint(508, 608)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SnippetSuggestionPanel::anchoredOrigin(row.focused, pointer, size, {screen}),
                  row.origin);
    }
}

TEST(SnippetSuggestionPanelTest, StaysInsideTheAvailableArea) {
    EXPECT_EQ(SnippetSuggestionPanel::clampedOrigin({1800, 300}, size, screens),
              QPoint(1920 - 240 - 8, 300));
    EXPECT_EQ(SnippetSuggestionPanel::clampedOrigin({300, 1000}, size, screens),
              QPoint(300, 1040 - 64 - 8))
        << "above the bottom panel";
    EXPECT_EQ(SnippetSuggestionPanel::clampedOrigin({-50, -50}, size, screens), QPoint(8, 8));
    EXPECT_EQ(SnippetSuggestionPanel::clampedOrigin({300, 300}, size, {}), QPoint(300, 300));
}

// A target slow to answer over the accessibility bus, as on a busy machine.
class SlowAccessibilityReader final : public AccessibilityReader {
public:
    SlowAccessibilityReader(Scheduler& scheduler, Duration delay, FocusedElement focused)
        : m_scheduler(scheduler), m_delay(delay), m_focused(std::move(focused)) {}
    bool isAvailable() const override { return true; }
    Task<std::optional<FocusedElement>> focusedElement(std::optional<qint64>) override {
        co_await m_scheduler.sleep(m_delay);
        co_return m_focused;
    }

private:
    Scheduler& m_scheduler;
    Duration m_delay;
    FocusedElement m_focused;
};

TEST(SnippetSuggestionPanelTest, ALateCaretAnswerMovesThePanelFromThePointerToTheCaret) {
    VirtualScheduler scheduler;
    SlowAccessibilityReader accessibility(scheduler, std::chrono::milliseconds(900),
                                          element(QRect(300, 200, 0, 18), {}));
    SnippetSuggestionPanel panel(
        {&accessibility, nullptr, &scheduler, [] { return pointer; }, [] { return screens; }});
    SnippetSuggestionMenu menu;
    menu.items = {{"sig", "sig", "Signature"}};
    panel.showSuggestions(menu);
    scheduler.advance(SnippetSuggestionPanel::CaretQueryLimit);
    EXPECT_EQ(panel.geometry().topLeft(), pointer + QPoint(8, 8)) << "shown without waiting";
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(panel.geometry().topLeft(), QPoint(300, 238)) << "moved under the caret";
    EXPECT_EQ(panel.placements(), 1);

    // A late answer for a show already hidden, or replaced by another, moves nothing.
    panel.showSuggestions(menu);
    scheduler.advance(SnippetSuggestionPanel::CaretQueryLimit);
    panel.hide();
    panel.showSuggestions(menu);
    scheduler.advance(SnippetSuggestionPanel::CaretQueryLimit);
    const QRect atPointer = panel.geometry();
    EXPECT_EQ(atPointer.topLeft(), pointer + QPoint(8, 8));
    scheduler.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(panel.geometry(), atPointer) << "the first show's answer is dropped";
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(panel.geometry().topLeft(), QPoint(300, 238));
    panel.hide();
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_TRUE(panel.geometry().isNull());
}

TEST(SnippetSuggestionPanelTest, ShowsAtTheCaretAndUpdatesKeepTheTopEdge) {
    VirtualScheduler scheduler;
    InMemoryAccessibilityReader accessibility;
    InMemoryFrontmostApplication frontmost;
    frontmost.setFrontmost(ApplicationIdentity{"gedit", "Gedit", {}, 42, 7});
    accessibility.setFocused(element(QRect(300, 200, 0, 18), {}));
    SnippetSuggestionPanel panel(
        {&accessibility, &frontmost, &scheduler, [] { return pointer; }, [] { return screens; }});
    SnippetSuggestionMenu menu;
    menu.items = {{"sig", "sig", "Signature"}, {"sig2", "sig2", "Second"}};
    menu.query = "si";
    panel.showSuggestions(menu);
    scheduler.runUntilIdle();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(accessibility.lastProcessHint(), 42) << "asked in the frontmost program first";
    EXPECT_EQ(panel.geometry(), QRect(QPoint(300, 238), QSize(240, 8 + 2 * 28)));

    menu.items.removeLast();
    panel.updateSuggestions(menu);
    EXPECT_EQ(panel.geometry(), QRect(QPoint(300, 238), QSize(240, 8 + 28)));

    panel.hide();
    EXPECT_FALSE(panel.isVisible());
    panel.updateSuggestions(menu);
    EXPECT_FALSE(panel.isVisible()) << "an update never shows a hidden panel";
}

} // namespace

TEST(SnippetSuggestionPanelTest, ThePanelGoesUpOnceItsKeysAreTakenOrAfterTheLimit) {
    VirtualScheduler scheduler;
    bool pending = true;
    SnippetSuggestionPanel::Environment environment{nullptr, nullptr, &scheduler,
                                                    [] { return pointer; }, [] { return screens; }};
    environment.caret = [] { return std::optional<QRect>(QRect(300, 200, 0, 18)); };
    environment.keysPending = [&pending] { return pending; };
    SnippetSuggestionPanel panel(environment);
    SnippetSuggestionMenu menu;
    menu.items = {{"sig", "sig", "Signature"}};

    panel.showSuggestions(menu);
    scheduler.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(panel.placements(), 0) << "a Down pressed now would reach the application";
    pending = false;
    scheduler.advance(std::chrono::milliseconds(2));
    EXPECT_EQ(panel.placements(), 1);
    EXPECT_EQ(panel.geometry().topLeft(), QPoint(300, 238));

    // Keys never taken (an engine that does not answer) do not keep the panel away for good;
    // a show hidden meanwhile stays hidden.
    panel.hide();
    pending = true;
    panel.showSuggestions(menu);
    panel.hide();
    panel.showSuggestions(menu);
    scheduler.advance(SnippetSuggestionPanel::KeysLimit - std::chrono::milliseconds(5));
    EXPECT_EQ(panel.placements(), 1);
    scheduler.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(panel.placements(), 2);
}
