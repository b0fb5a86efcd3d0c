#pragma once

// A style store over an in-memory model store, with the clock, preferences, notifications and
// log of the test.

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/StyleChannelConnection.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/store/SqliteDatabase.h"
#include "styles/StyleStore.h"
#include "support/LogCapture.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

class StylesTest : public ::testing::Test {
protected:
    StylesTest()
        : m_clockOverride(m_clock),
          m_container(std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory())) {}

    ModelContext& context() { return m_container->mainContext(); }

    std::shared_ptr<StyleStore> makeStore(std::optional<QString> orgId = std::nullopt) {
        return std::make_shared<StyleStore>(StyleStore::Collaborators{
            context(), std::move(orgId), m_defaults, m_notifications, m_clock});
    }

    static QStringList names(const StyleList& styles) {
        QStringList out;
        for (const auto& style : styles) {
            out << style->name();
        }
        return out;
    }
    static QStringList channels(const Style& style) {
        QStringList out;
        for (const auto& connection : style.channelConnections()) {
            out << connection->channelIdentifier();
        }
        return out;
    }
    static QStringList sampleTexts(const Style& style) {
        auto samples = style.samples();
        std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) {
            return a->sortOrder() < b->sortOrder();
        });
        QStringList out;
        for (const auto& sample : samples) {
            out << sample->attributedText().string();
        }
        return out;
    }

    // From now on every write of a style record fails as a full disk would.
    void failWrites() {
        for (const char* table : {"Style", "StyleSample", "StyleChannelConnection"}) {
            for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
                m_container->database().exec(
                    QStringLiteral("CREATE TRIGGER \"fail_%1_%2\" BEFORE %2 ON \"%1\" BEGIN "
                                   "SELECT RAISE(ABORT, 'database or disk is full'); END")
                        .arg(QLatin1String(table), QLatin1String(op)));
            }
        }
    }

    int postsOfChange() const { return m_posts; }

    LogCapture m_log;
    VirtualScheduler m_clock;
    ModelClock::Override m_clockOverride;
    UserDefaults m_defaults;
    NotificationCenter m_notifications;
    std::unique_ptr<ModelContainer> m_container;
    int m_posts = 0;
    ObserverHandle m_postCounter = m_notifications.observe(
        QString::fromLatin1(StyleStore::kStyleDidChange), [this](const QVariant&) { ++m_posts; });
};

} // namespace penwick::test
