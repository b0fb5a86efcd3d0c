// The model half of the snippet test support: templates in an in-memory store.
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStore.h"

namespace penwick::test {

std::unique_ptr<ModelContainer> makeContainer() {
    return std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                            ModelConfiguration::inMemory());
}

ModelContext& mainContext(ModelContainer& container) {
    return container.mainContext();
}

std::shared_ptr<TemplateCategory> makeCategory(ModelContext& context) {
    auto category = TemplateCategory::create(QStringLiteral("Work"), QStringLiteral("34C759"),
                                             QStringLiteral("2EAD4F"), false, 0, std::nullopt);
    category = context.insert(category);
    context.save();
    return category;
}

std::shared_ptr<Template> makeTemplate(ModelContext& context,
                                       const std::shared_ptr<TemplateCategory>& category,
                                       const QString& title, const QString& body,
                                       std::optional<QString> keyword,
                                       std::optional<QString> orgId) {
    TemplateContent content;
    content.body = body;
    auto item = Template::create(title, content, 0, 0, 0, category, orgId);
    item->setSnippetKeyword(keyword);
    item = context.insert(item);
    context.save();
    return item;
}

void makeTemplates(ModelContext& context, const std::shared_ptr<TemplateCategory>& category,
                   int count, const std::function<QString(int)>& keyword,
                   const std::function<QString(int)>& body) {
    for (int n = 0; n < count; ++n) {
        TemplateContent content;
        content.body = body(n);
        auto item = Template::create(QStringLiteral("Reply %1").arg(n), content, 0, 0, 0, category,
                                     std::nullopt);
        item->setSnippetKeyword(keyword(n));
        context.insert(item);
    }
    context.save();
}

void setKeyword(ModelContext& context, Template& item, std::optional<QString> keyword) {
    item.setSnippetKeyword(keyword);
    context.save();
}

void setRichBodyHTML(ModelContext& context, Template& item, const QString& html) {
    item.setRichBodyHTML(html);
    context.save();
}

QString bodyOf(const Template& item) {
    return item.body();
}

qint64 usageCountOf(const Template& item) {
    return item.usageCount();
}

PersistentIdentifier idOf(const Template& item) {
    return item.persistentModelID();
}

std::shared_ptr<TemplateStore> makeTemplateStore(ModelContext& context,
                                                 std::optional<QString> orgId,
                                                 UserDefaults& defaults,
                                                 NotificationCenter& notifications) {
    return std::make_shared<TemplateStore>(context, std::move(orgId), defaults, notifications);
}

} // namespace penwick::test
