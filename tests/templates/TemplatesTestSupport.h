#pragma once

// A template store over an in-memory model store, with the clock, preferences, notifications,
// analytics and log of the test.

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/store/SqliteDatabase.h"
#include "settings/RecordingAnalytics.h"
#include "support/LogCapture.h"
#include "templates/TemplateStore.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

class TemplatesTest : public ::testing::Test {
protected:
    TemplatesTest()
        : m_clockOverride(m_clock),
          m_container(std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory())) {}

    ModelContext& context() { return m_container->mainContext(); }

    std::shared_ptr<TemplateStore>
    makeStore(std::optional<QString> orgId = std::nullopt,
              TemplateStore::ListTiming lists = TemplateStore::ListTiming::atOnce) {
        auto store = std::make_shared<TemplateStore>(context(), std::move(orgId), m_defaults,
                                                     m_notifications, lists);
        store->setAnalyticsService(
            std::shared_ptr<AnalyticsService>(std::shared_ptr<void>(), &m_analytics.service));
        return store;
    }

    // A saved collection with templates titled `titles`, in that stored order.
    std::shared_ptr<TemplateCategory> collection(const QString& name, qint64 sortOrder,
                                                 const QStringList& titles = {},
                                                 std::optional<QString> orgId = std::nullopt) {
        auto category = TemplateCategory::create(name, QStringLiteral("34C759"),
                                                 QStringLiteral("2EAD4F"), false, sortOrder, orgId);
        qint64 order = 0;
        for (const QString& title : titles) {
            TemplateContent content;
            content.body = QStringLiteral("Body of ") + title;
            Template::create(title, content, 0, 0, order++, category, orgId);
        }
        context().insert(category);
        context().save();
        return category;
    }

    // The titles of `items`, in order.
    static QStringList titles(const TemplateList& items) {
        QStringList out;
        for (const auto& item : items) {
            out << item->title();
        }
        return out;
    }
    static QStringList names(const TemplateCategoryList& items) {
        QStringList out;
        for (const auto& item : items) {
            out << item->name();
        }
        return out;
    }
    static std::shared_ptr<Template> titled(const TemplateCategory& category,
                                            const QString& title) {
        for (const auto& item : category.templates()) {
            if (item->title() == title) {
                return item;
            }
        }
        return nullptr;
    }

    // From now on every write of a template or collection fails as a full disk would.
    void failWrites() {
        for (const char* table : {"Template", "TemplateCategory", "TemplateVersion"}) {
            for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
                m_container->database().exec(
                    QStringLiteral("CREATE TRIGGER \"fail_%1_%2\" BEFORE %2 ON \"%1\" BEGIN "
                                   "SELECT RAISE(ABORT, 'database or disk is full'); END")
                        .arg(QLatin1String(table), QLatin1String(op)));
            }
        }
    }
    void allowWrites() {
        for (const char* table : {"Template", "TemplateCategory", "TemplateVersion"}) {
            for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
                m_container->database().exec(QStringLiteral("DROP TRIGGER \"fail_%1_%2\"")
                                                 .arg(QLatin1String(table), QLatin1String(op)));
            }
        }
    }

    // Names of the analytics events sent so far.
    QStringList eventNames() const {
        QStringList out;
        for (const auto& event : m_analytics.events()) {
            out << event.first;
        }
        return out;
    }

    LogCapture m_log;
    VirtualScheduler m_clock;
    ModelClock::Override m_clockOverride;
    std::unique_ptr<ModelContainer> m_container;
    UserDefaults m_defaults;
    NotificationCenter m_notifications;
    RecordingAnalytics m_analytics;
};

} // namespace penwick::test
