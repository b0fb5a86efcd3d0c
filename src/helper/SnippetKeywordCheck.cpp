#include "helper/SnippetKeywordCheck.h"

#include "logging/Log.h"
#include "model/Template.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStore.h"

namespace penwick {

KeywordInUseCheck snippetKeywordCheck(std::weak_ptr<TemplateStore> store) {
    return [store = std::move(store)](const QString& keyword) {
        const std::shared_ptr<TemplateStore> templates = store.lock();
        if (!templates || keyword.isEmpty())
            return false;
        // Every template of the workspace, in a collection or not, as the keyword cache sees them.
        std::vector<std::shared_ptr<Template>> items;
        try {
            items = templates->modelContext().fetch<Template>();
        } catch (const Error& error) {
            // The save reads the same store and reports its own failure.
            Log::error(Log::Category::helperWick,
                       QStringLiteral("Snippet keyword check failed — templates not readable"),
                       LogError(error), {{QStringLiteral("error"), error.userMessage()}});
            return false;
        }
        for (const auto& item : items) {
            if (item->orgId() == templates->orgId() && item->snippetKeyword() == keyword)
                return true;
        }
        return false;
    };
}

} // namespace penwick
