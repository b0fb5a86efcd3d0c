#include "templates/TemplatesAssembly.h"

#include "foundation/SerialWorker.h"
#include "model/WorkspaceManager.h"
#include "templates/TemplateStore.h"
#include "templates/TextExpanderImportService.h"

namespace penwick {

class TemplatesAssembly::Factory final : public WorkspaceStoreFactory {
public:
    Factory(UserDefaults& defaults, NotificationCenter& notifications, Lists lists)
        : m_defaults(defaults), m_notifications(notifications),
          m_lists(lists == Lists::atOnce ? TemplateStore::ListTiming::atOnce
                                         : TemplateStore::ListTiming::onFirstRead) {}

    std::shared_ptr<WorkspaceTemplateStore>
    makeTemplateStore(ModelContext& context, const std::optional<QString>& orgId) override {
        auto store =
            std::make_shared<TemplateStore>(context, orgId, m_defaults, m_notifications, m_lists);
        store->setKeywordCache(m_keywordCache);
        return store;
    }
    std::shared_ptr<WorkspaceStyleStore> makeStyleStore(ModelContext&,
                                                        const std::optional<QString>&) override {
        return nullptr;
    }

    std::weak_ptr<SnippetKeywordCache> m_keywordCache;

private:
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    const TemplateStore::ListTiming m_lists;
};

TemplatesAssembly::TemplatesAssembly(Scheduler& mainThread, UserDefaults& defaults,
                                     NotificationCenter& notifications, Lists lists)
    : m_factory(std::make_shared<Factory>(defaults, notifications, lists)),
      m_importWorker(std::make_unique<SerialWorker>(QStringLiteral("templates.import"), mainThread,
                                                    SerialWorker::Options{16, {}})),
      m_mainThread(mainThread) {}

TemplatesAssembly::~TemplatesAssembly() = default;

std::shared_ptr<WorkspaceStoreFactory> TemplatesAssembly::storeFactory() const {
    return m_factory;
}

void TemplatesAssembly::connect(std::weak_ptr<SnippetKeywordCache> cache) {
    m_factory->m_keywordCache = std::move(cache);
}

std::shared_ptr<TemplateStore> TemplatesAssembly::currentStore(const WorkspaceManager& manager) {
    return std::dynamic_pointer_cast<TemplateStore>(manager.currentStore());
}

std::shared_ptr<TextExpanderImportService>
TemplatesAssembly::makeImportService(std::shared_ptr<TemplateStore> store) const {
    return std::make_shared<TextExpanderImportService>(std::move(store), *m_importWorker,
                                                       m_mainThread);
}

} // namespace penwick
