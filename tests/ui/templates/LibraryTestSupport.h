#pragma once

// A template store over an in-memory model store with the virtual clock, for the library
// screens' view-models and views.

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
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

class LibraryTest : public ::testing::Test {
protected:
    LibraryTest()
        : m_clockOverride(m_clock),
          m_container(std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory())) {
        m_store =
            std::make_unique<TemplateStore>(context(), std::nullopt, m_defaults, m_notifications);
    }

    ModelContext& context() { return m_container->mainContext(); }
    TemplateStore& store() { return *m_store; }

    // A collection with templates titled `titles` (bodies "Body of <title>"), in that order.
    std::shared_ptr<TemplateCategory> collection(const QString& name,
                                                 const QStringList& titles = {}) {
        auto category =
            store().addCategory(name, QStringLiteral("34C759"), QStringLiteral("2EAD4F")).record;
        qint64 order = 0;
        for (const QString& title : titles) {
            TemplateContent content;
            content.body = QStringLiteral("Body of ") + title;
            auto item = Template::create(title, content, 0, 0, order++, category, std::nullopt);
            (void)item;
        }
        store().save();
        store().fetchCategories();
        return category;
    }

    std::shared_ptr<Template> titled(const TemplateCategory& category, const QString& title) {
        for (const auto& item : category.templates()) {
            if (item->title() == title) {
                return item;
            }
        }
        return nullptr;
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

    LogCapture m_log;
    VirtualScheduler m_clock;
    ModelClock::Override m_clockOverride;
    std::unique_ptr<ModelContainer> m_container;
    UserDefaults m_defaults;
    NotificationCenter m_notifications;
    std::unique_ptr<TemplateStore> m_store;
};

} // namespace penwick::test
