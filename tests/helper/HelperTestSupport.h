#pragma once

// A helper view model over an in-memory model store holding two workspaces (the personal one and
// the organization "org-acme"), with the virtual clock, preferences, notifications, analytics
// and log of the test.

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/HelperWickViewModel.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/store/Schema.h"
#include "settings/RecordingAnalytics.h"
#include "support/LogCapture.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

inline const QString kAcme = QStringLiteral("org-acme");

// How a test template is stored.
struct Stored {
    qint64 usageCount = 0;
    // Minutes after the test clock's start of the last use; none: never used.
    std::optional<int> usedAtMinute;
    bool pinned = false;
    QString body;
};

class HelperTest : public ::testing::Test {
protected:
    explicit HelperTest(ModelConfiguration configuration = ModelConfiguration::inMemory())
        : m_clockOverride(scheduler),
          container(std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                     std::move(configuration))) {}

    ModelContext& context() { return container->mainContext(); }

    std::shared_ptr<TemplateCategory> collection(const QString& name, qint64 sortOrder,
                                                 std::optional<QString> orgId = std::nullopt) {
        auto category = TemplateCategory::create(name, QStringLiteral("34C759"),
                                                 QStringLiteral("2EAD4F"), false, sortOrder, orgId);
        context().insert(category);
        context().save();
        return category;
    }

    std::shared_ptr<Template> add(const std::shared_ptr<TemplateCategory>& category,
                                  const QString& title, Stored stored = {},
                                  std::optional<qint64> sortOrder = std::nullopt) {
        TemplateContent content;
        content.body = stored.body.isEmpty() ? QStringLiteral("Body of ") + title : stored.body;
        const qint64 order = sortOrder.value_or(qint64(category->templates().size()));
        auto item = Template::create(title, content, 0, 0, order, category, category->orgId());
        item->setUsageCount(stored.usageCount);
        item->setIsPinned(stored.pinned);
        if (stored.usedAtMinute) {
            item->setLastUsed(scheduler.currentDateTime().addSecs(60 * *stored.usedAtMinute));
        }
        item = context().insert(item);
        context().save();
        return item;
    }

    std::unique_ptr<HelperWickViewModel> makeViewModel(std::optional<QString> orgId = {}) {
        auto model = std::make_unique<HelperWickViewModel>(HelperWickViewModel::Collaborators{
            context(), std::move(orgId), defaults, scheduler, notifications,
            [this] { return screenReaderRunning; }});
        model->setAnalyticsService(
            std::shared_ptr<AnalyticsService>(std::shared_ptr<void>(), &analytics.service));
        return model;
    }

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
    QStringList eventNames() const {
        QStringList out;
        for (const auto& event : analytics.events()) {
            out << event.first;
        }
        return out;
    }
    // The properties of the last event named `name`.
    QVariantMap lastEvent(const QString& name) const {
        for (auto it = analytics.events().rbegin(); it != analytics.events().rend(); ++it) {
            if (it->first == name) {
                return it->second.value_or(QVariantMap());
            }
        }
        ADD_FAILURE() << "no event " << name.toStdString();
        return {};
    }

    LogCapture log;
    VirtualScheduler scheduler;
    ModelClock::Override m_clockOverride;
    std::unique_ptr<ModelContainer> container;
    UserDefaults defaults;
    NotificationCenter notifications;
    RecordingAnalytics analytics;
    bool screenReaderRunning = false;
};

} // namespace penwick::test
