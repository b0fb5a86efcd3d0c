#pragma once

#include "editor/features/TemplateEditorStore.h"

#include <memory>

namespace penwick {

class TemplateStore;

// The template editor's view of a workspace's template library: every write goes to the store and
// a write the store could not save comes back as a failure with the store's sentence, so the
// editor keeps the edits and says so instead of reporting "Saved". Holds the store weakly: a
// store the workspace has replaced and released fails every write with a sentence of its own.
class TemplateStoreEditorAdapter final : public TemplateEditorStore {
public:
    explicit TemplateStoreEditorAdapter(std::weak_ptr<TemplateStore> store);

    TemplateWriteResult autosaveTemplate(const std::shared_ptr<Template>& item,
                                         const QString& title, const TemplateContent& content,
                                         const std::optional<QString>& snippetKeyword) override;
    CreatedTemplate addTemplate(const std::shared_ptr<TemplateCategory>& category,
                                const QString& title, const TemplateContent& content,
                                const std::optional<QString>& snippetKeyword) override;
    TemplateWriteResult saveVersion(const std::shared_ptr<Template>& item, const QString& title,
                                    const TemplateContent& content,
                                    const std::optional<QString>& snippetKeyword,
                                    const std::optional<QString>& changeNote) override;
    TemplateWriteResult revertTemplate(const std::shared_ptr<Template>& item,
                                       const EditorSnapshot& snapshot) override;

private:
    TemplateWriteResult resultOf(const TemplateStore& store, int outcome) const;

    std::weak_ptr<TemplateStore> m_store;
};

} // namespace penwick
