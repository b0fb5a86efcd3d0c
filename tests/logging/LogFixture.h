#pragma once

#include "foundation/VirtualScheduler.h"
#include "logging/BreadcrumbService.h"
#include "logging/Log.h"
#include "platform/log/SystemLog.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <vector>

#include <ostream>

// Readable QString values in assertion failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace penwick::test {

// Captures everything the log hooks receive, with the shared breadcrumb service running on a
// virtual scheduler so the whole path from Log::log to the crash keys runs on the test thread.
class LogFixture : public ::testing::Test {
protected:
    struct ErrorCall {
        QString hook;
        QString category;
        QString message;
        std::optional<LogError> error;
        std::optional<Log::Metadata> metadata;
    };

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        SystemLog::shared().setMinimumType(LogType::debug);
        SystemLog::shared().store().clear();
        auto post = [this](std::function<void()> work) { scheduler.post(std::move(work)); };
        BreadcrumbService::shared().setExecutors(scheduler, post, post);
        BreadcrumbService::shared().resetForTesting();
    }

    void TearDown() override {
        scheduler.runUntilIdle();
        Log::setCrashLogHook({});
        Log::setErrorHook({});
        Log::setAnalyticsErrorHook({});
        BreadcrumbService::setCrashKeysHook({});
        BreadcrumbService::shared().resetForTesting();
        BreadcrumbService::shared().setExecutors(SystemClock::instance(), {}, {});
    }

    void installCapturingHooks() {
        Log::setCrashLogHook([this](const QString& line) { crashLog << line; });
        auto errorHook = [this](const QString& name) {
            return [this, name](const QString& category, const QString& message,
                                const std::optional<LogError>& error,
                                const std::optional<Log::Metadata>& metadata) {
                errorCalls.push_back({name, category, message, error, metadata});
            };
        };
        Log::setErrorHook(errorHook(QStringLiteral("error")));
        Log::setAnalyticsErrorHook(errorHook(QStringLiteral("analytics")));
        BreadcrumbService::setCrashKeysHook(
            [this](const QString& value, const QString& key) { crashKeys[key] = value; });
    }

    QStringList systemLogTexts() const {
        QStringList texts;
        for (const LogEntry& entry : SystemLog::shared().store().entriesSince(0))
            texts << entry.message;
        return texts;
    }

    VirtualScheduler scheduler;
    QStringList crashLog;
    std::vector<ErrorCall> errorCalls;
    QMap<QString, QString> crashKeys;
};

} // namespace penwick::test
