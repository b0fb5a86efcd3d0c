#include "templates/TemplateStoreEditorAdapter.h"

#include "templates/TemplateStore.h"

namespace penwick {

namespace {

const QString kStoreGone =
    QStringLiteral("The template library is closed, so the changes could not be saved.");
const QString kNotWritten = QStringLiteral("The template could not be saved.");

} // namespace

TemplateStoreEditorAdapter::TemplateStoreEditorAdapter(std::weak_ptr<TemplateStore> store)
    : m_store(std::move(store)) {}

TemplateWriteResult TemplateStoreEditorAdapter::resultOf(const TemplateStore& store,
                                                         int outcome) const {
    switch (static_cast<ChangeOutcome>(outcome)) {
    case ChangeOutcome::saved:
        return {TemplateWriteResult::Outcome::saved, {}};
    case ChangeOutcome::unchanged:
        return {TemplateWriteResult::Outcome::unchanged, {}};
    case ChangeOutcome::notSaved:
        break;
    }
    return TemplateWriteResult::failure(store.saveError().value_or(kNotWritten));
}

TemplateWriteResult
TemplateStoreEditorAdapter::autosaveTemplate(const std::shared_ptr<Template>& item,
                                             const QString& title, const TemplateContent& content,
                                             const std::optional<QString>& snippetKeyword) {
    const auto store = m_store.lock();
    if (!store)
        return TemplateWriteResult::failure(kStoreGone);
    return resultOf(*store, int(store->autosaveTemplate(item, title, content, snippetKeyword)));
}

CreatedTemplate
TemplateStoreEditorAdapter::addTemplate(const std::shared_ptr<TemplateCategory>& category,
                                        const QString& title, const TemplateContent& content,
                                        const std::optional<QString>& snippetKeyword) {
    const auto store = m_store.lock();
    if (!store)
        return {nullptr, TemplateWriteResult::failure(kStoreGone)};
    const Added<Template> added = store->addTemplate(category, title, content, snippetKeyword);
    return {added.record, resultOf(*store, int(added.outcome))};
}

TemplateWriteResult TemplateStoreEditorAdapter::saveVersion(
    const std::shared_ptr<Template>& item, const QString& title, const TemplateContent& content,
    const std::optional<QString>& snippetKeyword, const std::optional<QString>& changeNote) {
    const auto store = m_store.lock();
    if (!store)
        return TemplateWriteResult::failure(kStoreGone);
    return resultOf(*store,
                    int(store->saveVersion(item, title, content, snippetKeyword, changeNote)));
}

TemplateWriteResult
TemplateStoreEditorAdapter::revertTemplate(const std::shared_ptr<Template>& item,
                                           const EditorSnapshot& snapshot) {
    const auto store = m_store.lock();
    if (!store)
        return TemplateWriteResult::failure(kStoreGone);
    return resultOf(*store, int(store->revertTemplate(item, snapshot)));
}

} // namespace penwick
