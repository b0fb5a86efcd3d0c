#include "LogFixture.h"

#include "foundation/Error.h"

#include <atomic>
#include <thread>

namespace penwick::test {
namespace {

using Level = Log::Level;
using Category = Log::Category;

TEST(LogText, MetadataSuffixIsSortedByCodePointAndOnlyWhenPresent) {
    struct Case {
        std::optional<Log::Metadata> metadata;
        QString expected;
    };
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString fullwidthTilde = QString(QChar(0xFF5E));
    const std::vector<Case> cases = {
        {std::nullopt, QStringLiteral("Crashlytics configured")},
        {Log::Metadata{}, QStringLiteral("Crashlytics configured")},
        {Log::Metadata{{"enabled", "true"}},
         QStringLiteral("Crashlytics configured {enabled=true}")},
        {Log::Metadata{{"b", "2"}, {"a", "1"}},
         QStringLiteral("Crashlytics configured {a=1, b=2}")},
        {Log::Metadata{{"k", ""}}, QStringLiteral("Crashlytics configured {k=}")},
        // UTF-16 order would put the astral character first; code-point order does not.
        {Log::Metadata{{emoji, "x"}, {fullwidthTilde, "y"}},
         QStringLiteral("Crashlytics configured {") + fullwidthTilde + QStringLiteral("=y, ") +
             emoji + QStringLiteral("=x}")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Log::composeText(QStringLiteral("Crashlytics configured"), c.metadata),
                  c.expected);
}

TEST(LogCategories, NamesRoundTripAndUnknownNamesGiveNothing) {
    EXPECT_EQ(Log::categoryName(Category::helperWick), QStringLiteral("helperWick"));
    EXPECT_EQ(Log::categoryName(Category::textCapture), QStringLiteral("textCapture"));
    for (int i = 0; i < Log::kCategoryCount; ++i) {
        const auto category = static_cast<Category>(i);
        EXPECT_EQ(Log::categoryFromName(Log::categoryName(category)), category);
        EXPECT_EQ(Log::logger(category).category(), Log::categoryName(category));
        EXPECT_EQ(Log::logger(category).subsystem(), QStringLiteral("com.vantu.penwick"));
    }
    EXPECT_EQ(Log::categoryName(Category::voice), QStringLiteral("voice"));
    EXPECT_FALSE(Log::categoryFromName(u"Auth").has_value());
    EXPECT_FALSE(Log::categoryFromName(u"").has_value());
}

TEST_F(LogFixture, EachLevelReachesItsOwnHooks) {
    installCapturingHooks();
    struct Case {
        Level level;
        LogType storedAs;
        bool crashLogAndBreadcrumb;
        bool errorHooks;
    };
    const std::vector<Case> cases = {
        {Level::debug, LogType::debug, false, false},   {Level::info, LogType::info, true, false},
        {Level::warning, LogType::notice, true, false}, {Level::error, LogType::error, false, true},
        {Level::fault, LogType::fault, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        crashLog.clear();
        errorCalls.clear();
        crashKeys.clear();
        SystemLog::shared().store().clear();
        const QString message = QStringLiteral("line %1").arg(++n);
        Log::log(c.level, Category::sync, message, std::nullopt,
                 Log::Metadata{{"z", "1"}, {"a", "2"}});
        scheduler.runUntilIdle();

        const auto entries = SystemLog::shared().store().entriesSince(0);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].type, c.storedAs);
        EXPECT_EQ(entries[0].category, QStringLiteral("sync"));
        EXPECT_EQ(entries[0].message, message + QStringLiteral(" {a=2, z=1}"));

        if (c.crashLogAndBreadcrumb) {
            // The line itself, then the breadcrumb's own copy; both without the suffix.
            EXPECT_EQ(crashLog, QStringList({QStringLiteral("[sync] ") + message,
                                             QStringLiteral("[state:sync] ") + message}));
            EXPECT_EQ(crashKeys.value("recent_trail").section(" -> ", -1),
                      QStringLiteral("[state:sync] ") + message);
        } else {
            EXPECT_TRUE(crashLog.isEmpty());
            EXPECT_TRUE(crashKeys.isEmpty());
        }
        if (c.errorHooks) {
            ASSERT_EQ(errorCalls.size(), 2u);
            EXPECT_EQ(errorCalls[0].hook, QStringLiteral("error"));
            EXPECT_EQ(errorCalls[1].hook, QStringLiteral("analytics"));
            for (const ErrorCall& call : errorCalls) {
                EXPECT_EQ(call.category, QStringLiteral("sync"));
                EXPECT_EQ(call.message, message);
                EXPECT_FALSE(call.error.has_value());
                EXPECT_EQ(call.metadata, (Log::Metadata{{"a", "2"}, {"z", "1"}}));
            }
        } else {
            EXPECT_TRUE(errorCalls.empty());
        }
    }
}

TEST_F(LogFixture, ErrorLineCarriesTheErrorAndNoMetadata) {
    installCapturingHooks();
    Log::error(Category::ai, QStringLiteral("DraftReply pipeline failed"),
               Error(QStringLiteral("AIError"), 4, QStringLiteral("The model did not answer.")));
    ASSERT_EQ(errorCalls.size(), 2u);
    for (const ErrorCall& call : errorCalls) {
        ASSERT_TRUE(call.error.has_value());
        EXPECT_EQ(*call.error, LogError(QStringLiteral("AIError"), 4,
                                        QStringLiteral("The model did not answer.")));
        EXPECT_FALSE(call.metadata.has_value());
    }
    EXPECT_EQ(systemLogTexts(), QStringList{QStringLiteral("DraftReply pipeline failed")});
}

TEST(LogErrorValue, DescribesForeignExceptionsByTypeName) {
    const LogError fromStd = std::runtime_error("disk full");
    EXPECT_EQ(fromStd.domain(), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(fromStd.code(), 0);
    EXPECT_EQ(fromStd.description(), QStringLiteral("disk full"));
    EXPECT_FALSE(LogError::fromException(std::make_exception_ptr(42)).has_value());
    EXPECT_EQ(LogError::fromException(std::make_exception_ptr(std::logic_error("x")))->domain(),
              QStringLiteral("std::logic_error"));
}

TEST_F(LogFixture, InfoBeforeTelemetryStartStillAddsItsBreadcrumb) {
    Log::info(Category::app, QStringLiteral("App launched"));
    scheduler.runUntilIdle();
    EXPECT_TRUE(crashLog.isEmpty());
    EXPECT_EQ(BreadcrumbService::shared().formattedBreadcrumbs(),
              QStringList{QStringLiteral("[state:app] App launched")});
}

TEST_F(LogFixture, TypesBelowTheMinimumAreNotStoredButHooksStillRun) {
    installCapturingHooks();
    SystemLog::shared().setMinimumType(LogType::error);
    Log::warning(Category::editor, QStringLiteral("Link insertion blocked"));
    scheduler.runUntilIdle();
    EXPECT_TRUE(systemLogTexts().isEmpty());
    EXPECT_EQ(crashLog.value(0), QStringLiteral("[editor] Link insertion blocked"));
}

TEST_F(LogFixture, PrivateDetailNeverReachesTheLog) {
    installCapturingHooks();
    Log::logger(Category::auth)
        .writeWithPrivateDetail(LogType::info, QStringLiteral("Sign-in attempt"),
                                QStringLiteral("alice@example.com"));
    scheduler.runUntilIdle();
    EXPECT_EQ(systemLogTexts(), QStringList{QStringLiteral("Sign-in attempt [<private>]")});
    EXPECT_FALSE(Log::exportRecentLogs(SystemClock::instance()).contains(QStringLiteral("alice")));
    EXPECT_TRUE(crashLog.isEmpty());
    EXPECT_EQ(BreadcrumbService::shared().count(), 0);
}

TEST_F(LogFixture, HookSlotsCanBeReplacedAndEmptied) {
    int first = 0;
    int second = 0;
    Log::setCrashLogHook([&](const QString&) { ++first; });
    Log::info(Category::ui, QStringLiteral("one"));
    Log::setCrashLogHook([&](const QString&) { ++second; });
    Log::info(Category::ui, QStringLiteral("two"));
    Log::setCrashLogHook({});
    EXPECT_FALSE(Log::crashLogHook());
    Log::info(Category::ui, QStringLiteral("three"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// Eight threads log at once while another replaces a hook: every line arrives whole, each
// thread's lines stay in its own order, and every breadcrumb handover is processed.
TEST_F(LogFixture, ManyThreadsLogAtOnce) {
    BreadcrumbService::shared().setExecutors(SystemClock::instance(), {}, [](auto) {});
    std::atomic<int> hookCalls{0};
    Log::setCrashLogHook([&](const QString&) { hookCalls.fetch_add(1); });
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    std::vector<std::thread> threads;
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop.load())
            Log::setCrashLogHook([&](const QString&) { hookCalls.fetch_add(1); });
    });
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log::info(static_cast<Category>(t), QStringLiteral("t%1 line %2").arg(t).arg(i),
                          {{"i", QString::number(i)}});
        });
    }
    for (auto& thread : threads)
        thread.join();
    stop = true;
    swapper.join();
    BreadcrumbService::shared().drainBackgroundQueue();

    const auto entries = SystemLog::shared().store().entriesSince(0);
    ASSERT_EQ(entries.size(), std::size_t(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const LogEntry& entry : entries) {
        const int t = static_cast<int>(Log::categoryFromName(entry.category).value());
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(entry.message,
                  QStringLiteral("t%1 line %2 {i=%2}").arg(t).arg(next[std::size_t(t)]));
        ++next[std::size_t(t)];
    }
    // Every info line reached the crash-log hook once; breadcrumbs add their own lines on top.
    EXPECT_GE(hookCalls.load(), kThreads * kLines);
    EXPECT_EQ(BreadcrumbService::shared().count(), BreadcrumbService::kCapacity);
}

} // namespace
} // namespace penwick::test
