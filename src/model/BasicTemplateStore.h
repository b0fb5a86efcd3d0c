#pragma once

#include "model/WorkspaceStores.h"

namespace penwick {

class ModelContext;

// The smallest template store the workspace manager can run on: it lists a workspace's
// collections, seeds the starter library and saves. The template library replaces it with its
// full store behind the same interface.
class BasicTemplateStore final : public WorkspaceTemplateStore {
public:
    BasicTemplateStore(ModelContext& context, std::optional<QString> orgId);

    std::vector<std::shared_ptr<TemplateCategory>> categories() const override {
        return m_categories;
    }
    void fetchCategories() override;
    void seedDefaultContent() override;
    void save() override;
    void setActivityTracker(std::weak_ptr<DailyActivityTracker> tracker) override {
        m_activityTracker = std::move(tracker);
    }
    void setActivationTracker(std::weak_ptr<ActivationTracker> tracker) override {
        m_activationTracker = std::move(tracker);
    }
    void setAnalyticsService(std::shared_ptr<AnalyticsService> service) override {
        m_analyticsService = std::move(service);
    }

    const std::optional<QString>& orgId() const { return m_orgId; }

private:
    ModelContext& m_context;
    std::optional<QString> m_orgId;
    std::vector<std::shared_ptr<TemplateCategory>> m_categories;
    std::weak_ptr<DailyActivityTracker> m_activityTracker;
    std::weak_ptr<ActivationTracker> m_activationTracker;
    std::shared_ptr<AnalyticsService> m_analyticsService;
};

} // namespace penwick
