#include "foundation/RandomUuid.h"

#include <QSet>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace penwick;

namespace {

TEST(RandomUuid, VersionFourIdsNeverRepeatAcrossBatches) {
    QSet<QUuid> seen;
    for (int i = 0; i < 5000; ++i) { // several batches of the random source
        const QUuid id = randomUuid();
        ASSERT_EQ(id.version(), QUuid::Random);
        ASSERT_EQ(id.variant(), QUuid::DCE);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 5000);
}

// A forked child starts with a copy of its parent's memory: it must not hand out the ids its
// parent is about to.
TEST(RandomUuid, AForkedChildDoesNotRepeatItsParentsNextIds) {
    randomUuid(); // the parent holds an unused batch
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const QByteArray bytes = randomUuid().toRfc4122();
        const bool written = ::write(channel[1], bytes.constData(), 16) == 16;
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    char childBytes[16];
    ASSERT_EQ(::read(channel[0], childBytes, 16), 16);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(randomUuid(), QUuid::fromRfc4122(QByteArrayView(childBytes, 16)));
}

} // namespace
