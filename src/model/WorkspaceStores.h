#pragma once

// The two stores of a workspace as the workspace manager drives them. The template library and
// the writing-styles subsystems implement them over the store's main context.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class ActivationTracker;
class AnalyticsService;
class DailyActivityTracker;
class ModelContext;
class TemplateCategory;

class WorkspaceTemplateStore {
public:
    virtual ~WorkspaceTemplateStore() = default;
    // The workspace's collections as last fetched, in sort order.
    virtual std::vector<std::shared_ptr<TemplateCategory>> categories() const = 0;
    virtual void fetchCategories() = 0;
    // Inserts the starter collections with one template each; saves nothing.
    virtual void seedDefaultContent() = 0;
    // Saves the context: true when it was written; a failure is logged and returns false.
    virtual bool save() = 0;
    virtual void setActivityTracker(std::weak_ptr<DailyActivityTracker> tracker) = 0;
    virtual void setActivationTracker(std::weak_ptr<ActivationTracker> tracker) = 0;
    virtual void setAnalyticsService(std::shared_ptr<AnalyticsService> service) = 0;
};

class WorkspaceStyleStore {
public:
    virtual ~WorkspaceStyleStore() = default;
    // Creates the default styles once per installation; the store keeps its own flag.
    virtual void seedDefaultStylesIfNeeded() = 0;
};

// Builds the stores of one workspace over a context; `orgId` none is the personal workspace.
class WorkspaceStoreFactory {
public:
    virtual ~WorkspaceStoreFactory() = default;
    virtual std::shared_ptr<WorkspaceTemplateStore>
    makeTemplateStore(ModelContext& context, const std::optional<QString>& orgId) = 0;
    // Null until the writing-styles subsystem provides its store.
    virtual std::shared_ptr<WorkspaceStyleStore>
    makeStyleStore(ModelContext& context, const std::optional<QString>& orgId) = 0;
};

} // namespace penwick
