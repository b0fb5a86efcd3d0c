#include "platform/log/SystemLog.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <deque>
#include <thread>

namespace penwick::test {
namespace {

LogEntry entry(qint64 at, const QString& message) {
    return LogEntry{at, LogType::info, QStringLiteral("com.vantu.penwick"), QStringLiteral("app"),
                    message};
}

TEST(LogEntryStore, KeepsTheNewestEntriesWithinItsCountLimit) {
    LogEntryStore store(3, 1 << 20);
    for (int i = 0; i < 10; ++i)
        store.append(entry(i, QString::number(i)));
    const auto entries = store.entriesSince(0);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, QStringLiteral("7"));
    EXPECT_EQ(entries[2].message, QStringLiteral("9"));
    EXPECT_EQ(store.entriesSince(9).size(), 1u);
}

TEST(LogEntryStore, StaysWithinItsCharacterBudgetHoweverLongTheMessages) {
    LogEntryStore store(1000, 10000);
    for (int i = 0; i < 500; ++i)
        store.append(entry(i, QString(500, QLatin1Char('x'))));
    EXPECT_LE(store.characterCount(), 10000u);
    EXPECT_GE(store.size(), 1u);
    // One huge message is cut rather than evicting everything else.
    store.append(entry(501, QString(LogEntryStore::kMaxMessageChars * 4, QLatin1Char('y'))));
    EXPECT_LE(store.entriesSince(501).front().message.size(), LogEntryStore::kMaxMessageChars + 1);
    // The cut falls before a character outside the basic plane, never inside it.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    store.append(entry(502, QString(LogEntryStore::kMaxMessageChars - 1, QLatin1Char('z')) +
                                emoji.repeated(4)));
    const QString kept = store.entriesSince(502).front().message;
    EXPECT_FALSE(kept.at(kept.size() - 2).isHighSurrogate());
}

// The ring grows, wraps and sheds by size in any mix; it must always hold exactly the newest
// entries that fit both limits, oldest first.
TEST(LogEntryStore, MatchesASimpleModelThroughGrowthWrapAndEviction) {
    constexpr std::size_t kMaxEntries = 7;
    constexpr std::size_t kMaxChars = 220;
    LogEntryStore store(kMaxEntries, kMaxChars);
    std::deque<QString> model;
    std::size_t modelChars = 0;
    const std::size_t overhead = QStringLiteral("com.vantu.penwick").size() + 3; // + "app"
    std::uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        const QString message =
            QString::number(i) + QString(int(seed >> 16) % 25, QLatin1Char('.'));
        store.append(entry(i, message));
        model.push_back(message);
        modelChars += message.size() + overhead;
        while (model.size() > kMaxEntries || (modelChars > kMaxChars && model.size() > 1)) {
            modelChars -= model.front().size() + overhead;
            model.pop_front();
        }
        QStringList held;
        for (const LogEntry& e : store.entriesSince(0))
            held << e.message;
        ASSERT_EQ(held, QStringList(model.begin(), model.end())) << "after entry " << i;
        ASSERT_EQ(store.characterCount(), modelChars);
    }
}

TEST(LogEntryStore, CountsWhatItShedsBySubsystemAndSecond) {
    // Two entries fit by count; the character budget sheds a long one early as well.
    LogEntryStore store(2, 100);
    const QString ours = QStringLiteral("com.vantu.penwick");
    auto append = [&](qint64 at, const QString& subsystem, int length = 1) {
        store.append(LogEntry{at, LogType::info, subsystem, QStringLiteral("app"),
                              QString(length, QLatin1Char('x'))});
    };
    append(-1500, ours); // before 1970: second -2
    append(1000, ours);
    append(1999, QStringLiteral("other"));
    append(5000, ours, 90); // over the budget with either neighbour
    append(7000, ours);
    append(8000, ours);
    // Held: 7000 and 8000. Shed: -1500, 1000, 1999 (other), 5000.
    struct Case {
        qint64 since;
        std::size_t entries;
        std::size_t leftOut;
    };
    for (const Case& c : {Case{-5000, 2, 3}, Case{-1001, 2, 3}, Case{-999, 2, 2}, Case{1999, 2, 2},
                          Case{2000, 2, 1}, Case{7500, 1, 0}}) {
        const LogExcerpt excerpt = store.excerpt(ours, c.since);
        EXPECT_EQ(excerpt.entries.size(), c.entries) << c.since;
        EXPECT_EQ(excerpt.leftOut, c.leftOut) << c.since;
    }
    EXPECT_EQ(store.excerpt(QStringLiteral("other"), 0).leftOut, 1u);
    EXPECT_TRUE(store.excerpt(QStringLiteral("other"), 0).entries.empty());

    // Shed entries are remembered for a while only, and not at all after clear().
    const qint64 later = (LogEntryStore::kShedMemorySeconds + 9) * 1000;
    for (qint64 at : {later, later + 1000, later + 2000})
        append(at, ours);
    EXPECT_EQ(store.excerpt(ours, -5000).leftOut, 1u) << "7000 and 8000 are forgotten";
    store.clear();
    EXPECT_EQ(store.excerpt(ours, -5000).leftOut, 0u);
}

TEST(SystemLog, StoresOnlyEnabledTypesAndRedactsPrivateDetails) {
    SystemLog log;
    log.setEchoEnabled(false);
    log.setMinimumType(LogType::info);
    SystemLogger logger(QStringLiteral("com.vantu.penwick"), QStringLiteral("auth"), &log);
    logger.write(LogType::debug, QStringLiteral("hidden"));
    logger.write(LogType::notice, QStringLiteral("shown"));
    logger.writeWithPrivateDetail(LogType::info, QStringLiteral("Password reset requested"),
                                  QStringLiteral("bob@example.com"));
    const auto entries = log.store().entriesSince(0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, LogType::notice);
    EXPECT_EQ(entries[0].category, QStringLiteral("auth"));
    EXPECT_EQ(entries[1].message, QStringLiteral("Password reset requested [<private>]"));
}

TEST(SystemLog, ManyThreadsWriteWithoutLosingEntries) {
    SystemLog log;
    log.setEchoEnabled(false);
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            SystemLogger logger(QStringLiteral("s"), QString::number(t), &log);
            for (int i = 0; i < kLines; ++i)
                logger.write(LogType::info, QString::number(i));
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(log.store().size(), std::size_t(kThreads * kLines));
}

// The shared log outlives every thread that may still write while the process exits, and its
// echo needs nothing that exit tears down.
TEST(SystemLog, ThreadsWritingDuringExitBreakNothing) {
    for (const bool echo : {false, true}) {
        for (int run = 0; run < 5; ++run) {
            QProcess probe;
            if (echo) // thousands of lines; a failure shows in the exit status
                probe.setStandardErrorFile(QProcess::nullDevice());
            probe.start(QStringLiteral(PENWICK_LOG_EXIT_PROBE),
                        echo ? QStringList{"--echo"} : QStringList{});
            ASSERT_TRUE(probe.waitForFinished(30000));
            const std::string errors = probe.readAllStandardError().toStdString();
            EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << "echo " << echo << errors;
            EXPECT_EQ(probe.exitCode(), 0) << "echo " << echo << errors;
            EXPECT_EQ(probe.readAllStandardOutput(), "exiting while threads write\n");
        }
    }
}

} // namespace
} // namespace penwick::test
