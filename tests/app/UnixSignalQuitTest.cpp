// SIGTERM is honoured in every state: through the orderly quit when the event loop runs, and
// within the deadline when the main thread never comes back to it.
#include "app/UnixSignalQuit.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

struct Case {
    const char* state;
    int exitCode;
};

TEST(UnixSignalQuitTest, SigtermEndsTheProcessWhateverItsMainThreadDoes) {
    for (const Case& c : {Case{"idle", 0}, Case{"stuck", 128 + SIGTERM}}) {
        SCOPED_TRACE(c.state);
        QProcess probe;
        probe.start(QStringLiteral(SIGNAL_PROBE), {QString::fromLatin1(c.state)});
        ASSERT_TRUE(probe.waitForReadyRead(10000));
        ASSERT_EQ(probe.readAll().trimmed(), "ready");
        ::kill(pid_t(probe.processId()), SIGTERM);
        ASSERT_TRUE(probe.waitForFinished(10000)) << "still running after SIGTERM";
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), c.exitCode);
    }
}

} // namespace
