// The focused element of another program (the text field helper) read through AT-SPI, on a
// private session bus under Xvfb: the accessibility bus is started on it, the session's
// accessibility switch turned on, and the helper started afterwards, as a program the user
// starts once assistive technologies are on. A GTK 3 editor (mousepad), which offers a direct
// connection of its own, comes and goes beside the reader while the main thread runs GLib's
// main context as Qt's event loop does.
#include "platform/accessibility/AtspiReader.h"

#include "foundation/QtScheduler.h"
#include "support/CrossAppTestUtil.h"

#include <QDir>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

// After Qt: GLib's headers use names that Qt defines as macros.
#include <glib.h>

#include <signal.h>
#include <sys/stat.h>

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

bool isSocket(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// The sockets this process has open.
QSet<int> openSockets() {
    QSet<int> out;
    for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System)) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (ok && isSocket(fd))
            out.insert(fd);
    }
    return out;
}

// The sockets GLib's default main context watches: the ones the main thread's event loop
// handles.
QSet<int> socketsOfTheMainThreadsLoop() {
    GMainContext* context = g_main_context_default();
    QSet<int> out;
    if (!g_main_context_acquire(context))
        return out;
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    GPollFD fds[512];
    gint timeout = 0;
    const gint count = g_main_context_query(context, G_MAXINT, &timeout, fds, 512);
    for (gint i = 0; i < std::min(count, 512); ++i) {
        fds[i].revents = 0;
        if (isSocket(fds[i].fd))
            out.insert(fds[i].fd);
    }
    g_main_context_check(context, G_MAXINT, fds, std::min(count, 512));
    g_main_context_release(context);
    return out;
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

    // The helper is on the bus; a program that describes nothing is said to be absent, which
    // spares the capture a second question.
    const auto onBus = await(reader.searchFocus(helper.processId()));
    ASSERT_TRUE(onBus);
    EXPECT_FALSE(onBus->hintedProcessAbsent);
    EXPECT_TRUE(onBus->element);
    QProcess silent;
    silent.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(silent.waitForStarted());
    const auto absent = await(reader.searchFocus(silent.processId()));
    silent.kill();
    silent.waitForFinished();
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->hintedProcessAbsent);

    // Nothing selected: the caret, as a zero-width rectangle at the helper's own caret.
    ASSERT_EQ(helper.ask("caret 5"), "ok");
    ASSERT_TRUE(waitUntil(
        [&] {
            element = await(reader.focusedElement(helper.processId())).value_or(std::nullopt);
            return element && element->selectedRange == FocusedElement::Range{5, 0};
        },
        20000));
    EXPECT_EQ(element->selectedText, QString());
    EXPECT_EQ(element->textBeforeCaret, QString("hello"));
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

TEST_F(AtspiReaderTest, ConnectionsToAGtkEditorStayOffTheMainThreadWhileItComesAndGoes) {
    AtspiReader reader(scheduler);
    ASSERT_EQ(await(reader.prepare()), true);
    ASSERT_EQ(await(reader.enableForOtherApplications()), true);
    const QSet<int> socketsBefore = openSockets();
    const QSet<int> watchedBefore = socketsOfTheMainThreadsLoop();
    bool sawOwnConnection = false;

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        OtherApplication editor(QStringLiteral("mousepad"), {QStringLiteral("--disable-server")},
                                {}, false);
        const quint32 window = test::visibleWindowOfClass(QStringLiteral("mousepad"));
        ASSERT_NE(window, 0u);
        test::xdotool(
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
        std::optional<FocusedElement> element;
        ASSERT_TRUE(waitUntil(
            [&] {
                element = await(reader.focusedElement(editor.processId())).value_or(std::nullopt);
                return element && element->hasText;
            },
            20000))
            << "the editor's text never had the focus";
        // The editor offers a connection of its own, which libatspi asks for beside the first
        // answers it gets through the bus (in some sessions for no editor at all): whichever
        // connections the reader holds, the main thread's loop never watches one.
        if (!sawOwnConnection) {
            sawOwnConnection = waitUntil(
                [&] {
                    (void)await(reader.focusedElement(editor.processId()));
                    return openSockets().size() > socketsBefore.size();
                },
                round == 0 ? 5000 : 1000);
        }
        ASSERT_EQ(socketsOfTheMainThreadsLoop(), watchedBefore);
        // Reading on while the editor quits: the reader's thread closes the connection that
        // the editor drops.
        bool reading = true;
        auto keepReading = [&]() -> QCoro::Task<void> {
            while (reading)
                co_await reader.focusedElement(editor.processId());
        };
        auto readings = keepReading();
        ::kill(pid_t(editor.processId()), round % 2 ? SIGKILL : SIGTERM);
        waitUntil([] { return false; }, 300);
        reading = false;
        waitUntil([&] { return readings.isReady(); });
    }
    EXPECT_EQ(socketsOfTheMainThreadsLoop(), watchedBefore);
    // Still reading other programs.
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_EQ(helper.ask("focus"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto element =
            await(reader.focusedElement(helper.processId())).value_or(std::nullopt);
        return element && element->processId == helper.processId();
    }));
}

} // namespace
