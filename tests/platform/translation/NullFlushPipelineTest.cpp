#include "platform/translation/NullFlushPipeline.h"

#include <gtest/gtest.h>

#include <csignal>

namespace penwick {
namespace {

using namespace std::chrono_literals;
using Failure = NullFlushPipeline::Failure;

// `sed -u -z` answers each NUL-terminated record as soon as it is read: a null-flush stage.
QList<NullFlushPipeline::Stage> upperCasing() {
    return {{QStringLiteral("sed"),
             {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("s/a/A/g")}},
            {QStringLiteral("sed"),
             {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("s/b/B/g")}}};
}

TEST(NullFlushPipeline, AnswersEachRequestWithTheSameProcesses) {
    NullFlushPipeline pipeline(upperCasing());
    Failure failure = Failure::none;
    EXPECT_EQ(pipeline.request("abc", 5s, failure), QByteArray("ABc"));
    EXPECT_EQ(failure, Failure::none);
    const QList<pid_t> pids = pipeline.processIds();
    EXPECT_EQ(pids.size(), 2);
    // A request four times a pipe's buffer: writing and reading overlap, so full buffers cannot
    // deadlock. `sed -u` reads a byte at a time, so the limit is generous for a busy machine.
    const QByteArray big(1 << 18, 'a');
    EXPECT_EQ(pipeline.request(big, 60s, failure), QByteArray(1 << 18, 'A'));
    EXPECT_EQ(pipeline.processIds(), pids);
    EXPECT_EQ(pipeline.starts(), 1);
}

TEST(NullFlushPipeline, AKilledProgramIsReplacedByTheNextRequest) {
    NullFlushPipeline pipeline(upperCasing());
    Failure failure = Failure::none;
    ASSERT_EQ(pipeline.request("a", 5s, failure), QByteArray("A"));
    ::kill(pipeline.processIds().at(1), SIGKILL);
    EXPECT_EQ(pipeline.request("ab", 5s, failure), QByteArray("AB"));
    EXPECT_EQ(failure, Failure::none);
    EXPECT_EQ(pipeline.starts(), 2);
}

TEST(NullFlushPipeline, ProgramThatNeverAnswersIsStoppedAtTheTimeLimit) {
    // `tail -f` reads nothing and writes nothing.
    NullFlushPipeline pipeline(
        {{QStringLiteral("tail"), {QStringLiteral("-f"), QStringLiteral("/dev/null")}}});
    Failure failure = Failure::none;
    QString detail;
    EXPECT_TRUE(pipeline.request("x", 50ms, failure, &detail).isEmpty());
    EXPECT_EQ(failure, Failure::timedOut);
    EXPECT_FALSE(pipeline.isRunning());
}

TEST(NullFlushPipeline, MissingProgramFailsToStart) {
    NullFlushPipeline pipeline({{QStringLiteral("no-such-program-penwick"), {}}});
    Failure failure = Failure::none;
    pipeline.request("x", 1s, failure);
    EXPECT_EQ(failure, Failure::startFailed);
}

} // namespace
} // namespace penwick
