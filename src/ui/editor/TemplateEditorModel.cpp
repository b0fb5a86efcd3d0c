#include "ui/editor/TemplateEditorModel.h"

#include "logging/Log.h"

#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "templates/TemplateStore.h"
#include "templates/TemplateStoreEditorAdapter.h"
#include <QPointer>

namespace penwick {

namespace {

QString idOf(const PersistentModel& record) {
    return QString::number(record.persistentModelID().rowId);
}

// Spaces and tabs trimmed from both ends; line breaks stay.
QString trimmedTitle(const QString& title) {
    const auto blank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = title.size();
    while (start < end && blank(title.at(start)))
        ++start;
    while (end > start && blank(title.at(end - 1)))
        --end;
    return title.mid(start, end - start);
}

// The library as the editor writes to it: a new template goes into the collection the header
// shows chosen at the moment of the save, not the one the editor was opened for.
class ChosenCollectionStore final : public TemplateEditorStore {
public:
    ChosenCollectionStore(std::weak_ptr<TemplateStore> store,
                          std::function<std::shared_ptr<TemplateCategory>()> chosen)
        : m_library(std::move(store)), m_chosen(std::move(chosen)) {}

    TemplateWriteResult autosaveTemplate(const std::shared_ptr<Template>& item,
                                         const QString& title, const TemplateContent& content,
                                         const std::optional<QString>& keyword) override {
        return m_library.autosaveTemplate(item, title, content, keyword);
    }
    CreatedTemplate addTemplate(const std::shared_ptr<TemplateCategory>& category,
                                const QString& title, const TemplateContent& content,
                                const std::optional<QString>& keyword) override {
        auto chosen = m_chosen();
        return m_library.addTemplate(chosen ? chosen : category, title, content, keyword);
    }
    TemplateWriteResult saveVersion(const std::shared_ptr<Template>& item, const QString& title,
                                    const TemplateContent& content,
                                    const std::optional<QString>& keyword,
                                    const std::optional<QString>& note) override {
        return m_library.saveVersion(item, title, content, keyword, note);
    }
    TemplateWriteResult revertTemplate(const std::shared_ptr<Template>& item,
                                       const EditorSnapshot& snapshot) override {
        return m_library.revertTemplate(item, snapshot);
    }

private:
    TemplateStoreEditorAdapter m_library;
    std::function<std::shared_ptr<TemplateCategory>()> m_chosen;
};

} // namespace

std::shared_ptr<TemplateCategory> TemplateEditorModel::chosenCategory() const {
    if (const auto chosen = m_header ? m_header->selectedCategoryId() : std::nullopt) {
        for (const auto& category : m_store->categories()) {
            if (idOf(*category) == *chosen)
                return category;
        }
    }
    return m_mode.category;
}

TemplateEditorModel::TemplateEditorModel(std::shared_ptr<TemplateStore> store, Scheduler& scheduler,
                                         TemplateEditorMode mode, QString triggerPrefixRaw,
                                         QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_scheduler(scheduler), m_mode(std::move(mode)) {
    auto adapter =
        std::make_shared<ChosenCollectionStore>(m_store, [this] { return chosenCategory(); });
    if (m_mode.item) {
        m_session = std::make_unique<TemplateEditorSession>(adapter, m_scheduler, m_mode.item);
    } else {
        m_session = std::make_unique<TemplateEditorSession>(adapter, m_scheduler, m_mode.category);
    }

    EditorHeaderModel::Collaborators header;
    header.editorState = &m_session->state();
    const std::weak_ptr<TemplateStore> weakStore = m_store;
    header.isKeywordInUse = [weakStore](const QString& keyword,
                                        const std::optional<QString>& excluding) {
        const auto store = weakStore.lock();
        if (!store)
            return false;
        for (const auto& category : store->categories()) {
            for (const auto& item : category->templates()) {
                if (excluding && idOf(*item) == *excluding)
                    continue;
                if (item->snippetKeyword().value_or(QString()) == keyword)
                    return true;
            }
        }
        return false;
    };
    header.categories = [weakStore] {
        QList<HeaderCollection> out;
        if (const auto store = weakStore.lock()) {
            for (const auto& category : store->categories())
                out.append({idOf(*category), category->name(), category->colorHex()});
        }
        return out;
    };
    header.moveTemplate = [this](const QString& categoryId) { moveToCollection(categoryId); };
    header.triggerPrefixRaw = std::move(triggerPrefixRaw);
    m_header = std::make_unique<EditorHeaderModel>(std::move(header), QString(), std::nullopt);
    connect(m_header.get(), &EditorHeaderModel::titleEdited, this,
            &TemplateEditorModel::editDidChange);
    connect(m_header.get(), &EditorHeaderModel::snippetKeywordEdited, this,
            &TemplateEditorModel::editDidChange);
    connect(m_header.get(), &EditorHeaderModel::saveRequested, this,
            &TemplateEditorModel::saveAndClose);
    connect(m_header.get(), &EditorHeaderModel::saveOnlyRequested, this, [this] { save(); });
    connect(m_header.get(), &EditorHeaderModel::discardRequested, this,
            &TemplateEditorModel::discardChanges);
    connect(m_header.get(), &EditorHeaderModel::dismissRequested, this,
            &TemplateEditorModel::attemptDismiss);
    load();
}

TemplateEditorModel::~TemplateEditorModel() {
    if (m_recountTimer)
        m_scheduler.cancel(m_recountTimer);
    if (m_session)
        m_session->state().cancelAutosave();
}

void TemplateEditorModel::load() {
    if (const auto& item = m_mode.item) {
        m_content = item->content();
        m_originalCategory = item->category();
        m_originalSortOrder = item->sortOrder();
        // The header starts from the stored values without counting them as edits.
        m_header->bindableTitle().setValue(item->title());
        m_header->bindableSnippetKeyword().setValue(item->snippetKeyword().value_or(QString()));
    } else {
        m_header->setSelectedCategoryId(
            m_mode.category ? std::optional<QString>(idOf(*m_mode.category)) : std::nullopt);
    }
    rebaseHeader();
    EditorState& state = m_session->state();
    state.setDirty(false);
    state.setSaveStatus(EditorSaveStatus::idle());
    state.cancelAutosave();
}

void TemplateEditorModel::rebaseHeader() {
    if (const auto& item = m_mode.item) {
        const auto category = item->category();
        m_header->rebase(
            item->title(),
            HeaderTemplate{idOf(*item),
                           category ? std::optional<QString>(idOf(*category)) : std::nullopt,
                           item->snippetKeyword().value_or(QString())});
    } else {
        m_header->rebase(QString(), std::nullopt);
    }
}

std::optional<QString> TemplateEditorModel::typedKeyword() const {
    const QString keyword = m_header->snippetKeyword();
    return keyword.isEmpty() ? std::nullopt : std::optional<QString>(keyword);
}

std::optional<QString> TemplateEditorModel::keywordForAutosave() const {
    if (m_header->isSnippetDuplicate()) {
        // Unresolved: keep what is stored rather than erase it behind the user's back.
        return m_mode.item ? m_mode.item->snippetKeyword() : std::nullopt;
    }
    return typedKeyword();
}

TemplateDraft TemplateEditorModel::draft(const TemplateContent& content,
                                         const std::optional<QString>& keyword) const {
    return {m_header->title(), content, keyword};
}

TemplateContent TemplateEditorModel::collected() const {
    return m_exporter ? m_exporter(m_content) : m_content;
}

void TemplateEditorModel::editDidChange() {
    m_session->contentChanged(draft(m_content, keywordForAutosave()), false);
}

void TemplateEditorModel::scheduleRecount() {
    if (m_recountTimer)
        m_scheduler.cancel(m_recountTimer);
    const QPointer<TemplateEditorModel> self(this);
    m_recountTimer = m_scheduler.postAfter(recountDelay, [self] {
        if (!self)
            return;
        self->m_recountTimer = 0;
        EditorState& state = self->m_session->state();
        state.setWordCount(TemplateEditorSession::wordCount(self->m_content.body));
        state.setCharCount(TemplateEditorSession::characterCount(self->m_content.body));
    });
}

void TemplateEditorModel::bodyEdited(const TemplateContent& content) {
    m_content = content;
    editDidChange();
    scheduleRecount();
}

void TemplateEditorModel::bodyExported(const TemplateContent& content) {
    m_content = content;
    if (m_session->state().isDirty() && m_mode.item)
        editDidChange();
}

bool TemplateEditorModel::save() {
    const QString title = trimmedTitle(m_header->title());
    if (title.isEmpty()) {
        m_header->setShowTitleRequired(true);
        Log::warning(Log::Category::editor,
                     QStringLiteral("Save blocked — template title is empty"));
        return false;
    }
    const TemplateContent content = collected();
    const bool ok = m_session->save({title, content, typedKeyword()});
    // Once the library holds the new template (even when its write failed and is pending),
    // every later save goes to it: never a second copy.
    if (m_mode.isCreate() && m_session->item()) {
        m_mode = TemplateEditorMode::edit(m_session->item());
        emit modeChanged();
    }
    if (!ok)
        return false;
    m_content = content;
    m_originalCategory = m_mode.item->category();
    m_originalSortOrder = m_mode.item->sortOrder();
    rebaseHeader();
    return true;
}

void TemplateEditorModel::saveAndClose() {
    if (save()) {
        setShowDismissConfirmation(false);
        emit dismissed();
    }
}

void TemplateEditorModel::attemptDismiss() {
    if (m_session->state().isDirty()) {
        setShowDismissConfirmation(true);
        return;
    }
    m_session->state().cancelAutosave();
    emit dismissed();
}

void TemplateEditorModel::cancelDismiss() {
    setShowDismissConfirmation(false);
}

void TemplateEditorModel::discardChanges() {
    setShowDismissConfirmation(false);
    if (!m_session->discard())
        return;
    if (!restoreCollection())
        return;
    emit dismissed();
}

bool TemplateEditorModel::flush() {
    m_session->state().cancelAutosave();
    if (!m_session->state().isDirty())
        return true;
    const TemplateContent content = collected();
    TemplateDraft last = draft(content, keywordForAutosave());
    if (TemplateEditorSession::isBlankTitle(last.title)) {
        // The editor goes without a word to the user (Quit, another template opened): what was
        // typed is kept under the stored title, or a placeholder for a new template.
        if (m_mode.item) {
            last.title = m_mode.item->title();
        } else if (!content.body.trimmed().isEmpty()) {
            last.title = placeholderTitle();
        }
        if (TemplateEditorSession::isBlankTitle(last.title)) {
            Log::warning(Log::Category::editor,
                         QStringLiteral("Skipped onDisappear flush — empty title"));
            return true;
        }
        Log::info(Log::Category::editor,
                  QStringLiteral("Flush of an editor without a title keeps its text under a "
                                 "placeholder title"));
    }
    const TemplateWriteResult result = m_session->close(last);
    if (m_mode.isCreate() && m_session->item()) {
        m_mode = TemplateEditorMode::edit(m_session->item());
        emit modeChanged();
    }
    if (result.failed())
        return false;
    Log::info(Log::Category::editor, QStringLiteral("Flushed dirty editor on disappear"));
    return true;
}

void TemplateEditorModel::moveToCollection(const QString& categoryId) {
    if (!m_mode.item)
        return;
    for (const auto& category : m_store->categories()) {
        if (idOf(*category) != categoryId)
            continue;
        if (m_store->moveTemplate(m_mode.item, category) == ChangeOutcome::notSaved) {
            m_session->state().setSaveStatus(EditorSaveStatus::error(
                m_store->saveError().value_or(QStringLiteral("The template could not be moved."))));
        }
        return;
    }
}

bool TemplateEditorModel::restoreCollection() {
    const auto& item = m_mode.item;
    if (!item || !m_originalCategory || item->category() == m_originalCategory)
        return true;
    if (m_store->moveTemplate(item, m_originalCategory, m_originalSortOrder) ==
        ChangeOutcome::notSaved) {
        m_session->state().setSaveStatus(EditorSaveStatus::error(
            m_store->saveError().value_or(QStringLiteral("The template could not be moved."))));
        return false;
    }
    rebaseHeader();
    return true;
}

void TemplateEditorModel::setShowDismissConfirmation(bool value) {
    if (m_showDismissConfirmation == value)
        return;
    m_showDismissConfirmation = value;
    emit showDismissConfirmationChanged();
}

} // namespace penwick
