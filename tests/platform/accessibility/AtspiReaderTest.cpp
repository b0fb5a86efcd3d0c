// The focused element of another program (the text field helper) read through AT-SPI, on a
// private session bus under Xvfb: the accessibility bus is started on it, the session's
// accessibility switch turned on, and the helper started afterwards, as a program the user
// starts once assistive technologies are on.
#include "platform/accessibility/AtspiReader.h"

#include "foundation/QtScheduler.h"
#include "support/CrossAppTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;

namespace {

// The task's value, or none when it has not come within 20 s. The answer is kept where the
// coroutine can still write it after a deadline has passed here.
template <typename T> std::optional<T> await(Task<T> task) {
    auto answer = std::make_shared<std::optional<T>>();
    auto run = [](Task<T> task, std::shared_ptr<std::optional<T>> answer) -> QCoro::Task<void> {
        *answer = co_await task;
    };
    auto started = run(std::move(task), answer);
    waitUntil([&] { return answer->has_value(); }, 20000);
    return *answer;
}

class AtspiReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    }
    QtScheduler scheduler;
};

TEST_F(AtspiReaderTest, ReadsTheSelectionCaretAndFrameOfTheFocusedFieldOfAnotherProgram) {
    AtspiReader reader(scheduler);
    ASSERT_EQ(await(reader.prepare()), true);
    ASSERT_EQ(await(reader.enableForOtherApplications()), true);

    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_EQ(helper.ask("set hello brave world"), "ok");
    ASSERT_EQ(helper.ask("focus"), "ok");
    ASSERT_EQ(helper.ask("select 6 11"), "ok");

    std::optional<FocusedElement> element;
    ASSERT_TRUE(waitUntil(
        [&] {
            element = await(reader.focusedElement(helper.processId())).value_or(std::nullopt);
            return element && element->selectedText == QString("brave");
        },
        20000))
        << "no focused element with the selection";
    EXPECT_EQ(element->processId, helper.processId());
    EXPECT_TRUE(element->hasText);
    EXPECT_EQ(element->selectedRange, (FocusedElement::Range{6, 5}));
    ASSERT_TRUE(element->frame);
    ASSERT_TRUE(element->caretBounds);
    EXPECT_TRUE(element->frame->contains(element->caretBounds->topLeft()));
    EXPECT_GT(element->caretBounds->width(), 0);

    // Nothing selected: the caret, as a zero-width rectangle at the helper's own caret.
    ASSERT_EQ(helper.ask("caret 5"), "ok");
    ASSERT_TRUE(waitUntil(
        [&] {
            element = await(reader.focusedElement(helper.processId())).value_or(std::nullopt);
            return element && element->selectedRange == FocusedElement::Range{5, 0};
        },
        20000));
    EXPECT_EQ(element->selectedText, QString());
    ASSERT_TRUE(element->caretBounds);
    EXPECT_EQ(element->caretBounds->width(), 0);
    EXPECT_GT(element->caretBounds->height(), 0);
    const QStringList cursor = helper.ask("cursor").split(' ');
    ASSERT_EQ(cursor.size(), 4);
    EXPECT_NEAR(element->caretBounds->x(), cursor[1].toInt(), 3);
    EXPECT_NEAR(element->caretBounds->y(), cursor[2].toInt(), cursor[3].toInt());

    // Without the process, the active window's focus is found all the same.
    const auto anyElement = await(reader.focusedElement()).value_or(std::nullopt);
    ASSERT_TRUE(anyElement);
    EXPECT_EQ(anyElement->processId, helper.processId());
}

} // namespace
