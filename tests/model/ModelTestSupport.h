#pragma once

#include "foundation/VirtualScheduler.h"
#include "logging/Log.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/store/Schema.h"
#include "platform/store/SqliteDatabase.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace penwick::test {

// The record schema on an in-memory store, with "now" under the test's control.
class ModelTest : public ::testing::Test {
protected:
    ModelTest()
        : m_clockOverride(m_clock),
          m_container(std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory())) {
        SystemLog::shared().setEchoEnabled(false);
        SystemLog::shared().setMinimumType(LogType::debug);
        SystemLog::shared().store().clear();
    }

    ModelContext& context() { return m_container->mainContext(); }
    std::unique_ptr<ModelContext> freshContext() {
        return std::make_unique<ModelContext>(*m_container);
    }

    // The system-log texts written under `category`, oldest first.
    static QStringList logLines(const QString& category) {
        QStringList lines;
        for (const LogEntry& entry : SystemLog::shared().store().entriesSince(0)) {
            if (entry.category == category) {
                lines << entry.message;
            }
        }
        return lines;
    }

    VirtualScheduler m_clock;
    ModelClock::Override m_clockOverride;
    std::unique_ptr<ModelContainer> m_container;
};

} // namespace penwick::test
