#include "editor/features/TemplateEditorSession.h"

#include "foundation/Error.h"
#include "foundation/Graphemes.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "platform/text/PlainText.h"

#include <QTextBoundaryFinder>

namespace penwick {

namespace {

// A write of the template library that failed, with the library's sentence.
class TemplateSaveError final : public Error {
public:
    explicit TemplateSaveError(const QString& message)
        : Error(QStringLiteral("editor.save"), 1, message) {}
};

const QString kLibraryGone =
    QStringLiteral("The template library is closed, so the changes could not be saved.");

} // namespace

TemplateEditorSession::TemplateEditorSession(std::shared_ptr<TemplateEditorStore> store,
                                             Scheduler& scheduler, std::shared_ptr<Template> item,
                                             QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_state(scheduler), m_item(std::move(item)) {
    opened();
}

TemplateEditorSession::TemplateEditorSession(std::shared_ptr<TemplateEditorStore> store,
                                             Scheduler& scheduler,
                                             std::shared_ptr<TemplateCategory> category,
                                             QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_state(scheduler),
      m_category(std::move(category)) {
    opened();
}

TemplateEditorSession::~TemplateEditorSession() = default;

bool TemplateEditorSession::isBlankTitle(const QString& title) {
    for (const QChar c : title) {
        if (c != QLatin1Char('\t') && c.category() != QChar::Separator_Space)
            return false;
    }
    return true;
}

qint64 TemplateEditorSession::wordCount(const QString& text) {
    return PlainText::wordCount(text);
}

qint64 TemplateEditorSession::characterCount(const QString& text) {
    return graphemeCount(text);
}

void TemplateEditorSession::opened() {
    if (m_item) {
        m_state.setCurrentVersion(m_item->currentVersion());
        m_state.setWordCount(m_item->wordCount());
        m_state.setCharCount(m_item->charCount());
        m_snapshot = EditorSnapshot::of(*m_item);
    }
    m_state.setDirty(false);
    m_state.setSaveStatus(EditorSaveStatus::idle());
    m_state.cancelAutosave();
}

void TemplateEditorSession::showFailure(const TemplateWriteResult& result) {
    m_state.setDirty(true);
    m_state.setSaveStatus(EditorSaveStatus::error(result.failureMessage));
}

void TemplateEditorSession::savedAs(const std::shared_ptr<Template>& item) {
    m_item = item;
    m_state.setCurrentVersion(item->currentVersion());
    m_snapshot = EditorSnapshot::of(*item);
    m_state.markSaved();
}

EditorState::SaveAction TemplateEditorSession::autosaveAction(const TemplateDraft& draft) const {
    return [store = std::weak_ptr<TemplateEditorStore>(m_store), item = m_item,
            draft]() -> Task<void> {
        const auto target = store.lock();
        if (!target)
            throw TemplateSaveError(kLibraryGone);
        const TemplateWriteResult result =
            target->autosaveTemplate(item, draft.title, draft.content, draft.snippetKeyword);
        if (result.failed())
            throw TemplateSaveError(result.failureMessage);
        co_return;
    };
}

void TemplateEditorSession::contentChanged(const TemplateDraft& draft, bool recount) {
    m_state.markDirty();
    if (recount) {
        m_state.setWordCount(wordCount(draft.content.body));
        m_state.setCharCount(characterCount(draft.content.body));
    }
    if (m_item && !isBlankTitle(draft.title)) {
        m_state.scheduleAutosave(autosaveAction(draft));
    } else {
        m_state.cancelAutosave();
        m_state.setSaveStatus(EditorSaveStatus::unsaved());
    }
}

bool TemplateEditorSession::save(const TemplateDraft& draft,
                                 const std::optional<QString>& changeNote) {
    if (m_item) {
        const TemplateWriteResult result = m_store->saveVersion(m_item, draft.title, draft.content,
                                                                draft.snippetKeyword, changeNote);
        if (result.failed()) {
            showFailure(result);
            return false;
        }
        savedAs(m_item);
        return true;
    }
    const CreatedTemplate created =
        m_store->addTemplate(m_category, draft.title, draft.content, draft.snippetKeyword);
    // A record made but not written is the one later writes go to, never a second copy.
    if (created.record)
        m_item = created.record;
    if (created.write.failed()) {
        showFailure(created.write);
        return false;
    }
    if (!created.record) {
        m_state.setSaveStatus(EditorSaveStatus::unsaved());
        return false;
    }
    savedAs(created.record);
    return true;
}

bool TemplateEditorSession::discard() {
    m_state.cancelAutosave();
    if (m_item && m_snapshot) {
        const TemplateWriteResult result = m_store->revertTemplate(m_item, *m_snapshot);
        if (result.failed()) {
            showFailure(result);
            return false;
        }
    }
    m_state.reset();
    return true;
}

TemplateWriteResult TemplateEditorSession::close(const TemplateDraft& draft) {
    TemplateWriteResult result;
    if (m_state.isDirty() && !isBlankTitle(draft.title)) {
        if (m_item) {
            result =
                m_store->autosaveTemplate(m_item, draft.title, draft.content, draft.snippetKeyword);
        } else {
            const CreatedTemplate created =
                m_store->addTemplate(m_category, draft.title, draft.content, draft.snippetKeyword);
            if (created.record)
                m_item = created.record;
            result = created.write;
        }
        if (result.failed()) {
            showFailure(result);
            Log::warning(Log::Category::editor, QStringLiteral("Final save on close failed"));
        } else if (result.outcome == TemplateWriteResult::Outcome::saved) {
            m_state.setDirty(false);
        }
    }
    m_state.cancelAutosave();
    return result;
}

} // namespace penwick
