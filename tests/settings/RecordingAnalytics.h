#pragma once

#include "logging/AnalyticsService.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace penwick::test {

// A configured analytics service whose client records every event it is given.
class RecordingAnalytics {
public:
    using Event = std::pair<QString, std::optional<QVariantMap>>;

    RecordingAnalytics()
        : m_events(std::make_shared<std::vector<Event>>()),
          service([events = m_events](const AnalyticsClientSettings&) {
              return std::unique_ptr<AnalyticsClientProtocol>(new Client(events));
          }) {
        service.configure();
    }

    const std::vector<Event>& events() const { return *m_events; }
    void clear() { m_events->clear(); }

private:
    class Client final : public AnalyticsClientProtocol {
    public:
        explicit Client(std::shared_ptr<std::vector<Event>> events) : m_events(std::move(events)) {}
        void track(const QString& name, const std::optional<QVariantMap>& properties) override {
            m_events->emplace_back(name, properties);
        }
        void flush() override {}
        void setUserId(const QString&) override {}
        void identify(const std::vector<UserPropertyOperation>&) override {}
        void reset() override {}

    private:
        std::shared_ptr<std::vector<Event>> m_events;
    };

    std::shared_ptr<std::vector<Event>> m_events;

public:
    AnalyticsService service;
};

} // namespace penwick::test
