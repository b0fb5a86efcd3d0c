#pragma once

#include "editor/features/EditorSnapshot.h"
#include "editor/features/EditorState.h"
#include "editor/features/TemplateEditorStore.h"

#include <QObject>

#include <memory>
#include <optional>

namespace penwick {

class Scheduler;
class Template;
class TemplateCategory;

// The editor's content as the user has it now.
struct TemplateDraft {
    QString title;
    TemplateContent content;
    std::optional<QString> snippetKeyword;
};

// How the template editor saves one open template, over its EditorState and the template
// library. The editor's screen calls it and shows the state; it holds no widget.
//
//  - Opening an existing template shows it clean at its version and counts, and keeps a snapshot
//    of it to put back when the user discards.
//  - Each change marks the editor dirty and, for a template that exists and has a title,
//    asks for an automatic save of that content (without a version). A blank title cancels it.
//    A new template is written only by an explicit save or when the editor closes.
//  - An explicit save makes a new version (or creates the new template) and a new snapshot.
//  - Discarding puts the snapshot back.
//  - Closing writes a dirty editor with a title once more: an existing template by an automatic
//    save, a new one by creating it, so what the user wrote in a never-saved template is kept.
//
// A write that fails shows "error" with the library's message and leaves the editor dirty; the
// next change asks again and closing tries once more. Main thread only.
class TemplateEditorSession final : public QObject {
    Q_OBJECT
public:
    // An existing template.
    TemplateEditorSession(std::shared_ptr<TemplateEditorStore> store, Scheduler& scheduler,
                          std::shared_ptr<Template> item, QObject* parent = nullptr);
    // A new template, created in `category` by its first write.
    TemplateEditorSession(std::shared_ptr<TemplateEditorStore> store, Scheduler& scheduler,
                          std::shared_ptr<TemplateCategory> category, QObject* parent = nullptr);
    ~TemplateEditorSession() override;

    EditorState& state() { return m_state; }
    // Null while a new template has not been written.
    std::shared_ptr<Template> item() const { return m_item; }
    // What discarding puts back: the template as opened or last saved explicitly.
    const std::optional<EditorSnapshot>& snapshot() const { return m_snapshot; }

    // The user changed the body, the title or the keyword; `draft` is the editor's content now.
    // Without `recount` the word and character counts are left for the caller to update later
    // (an editor that recounts after a pause in typing rather than on every keystroke).
    void contentChanged(const TemplateDraft& draft, bool recount = true);
    // The explicit save; false when it was refused or failed (the state says which).
    bool save(const TemplateDraft& draft, const std::optional<QString>& changeNote = {});
    // Puts the snapshot back and returns to clean; false when the library could not write it.
    bool discard();
    // The editor goes away with `draft` in it: the last write, then no timer is left.
    TemplateWriteResult close(const TemplateDraft& draft);

    // Whether a title counts as none: empty once spaces and tabs are trimmed (not line breaks).
    static bool isBlankTitle(const QString& title);
    // Words as PlainText::wordCount counts them; characters are what the user sees as one.
    static qint64 wordCount(const QString& text);
    static qint64 characterCount(const QString& text);

private:
    void opened();
    void showFailure(const TemplateWriteResult& result);
    void savedAs(const std::shared_ptr<Template>& item);
    EditorState::SaveAction autosaveAction(const TemplateDraft& draft) const;

    std::shared_ptr<TemplateEditorStore> m_store;
    EditorState m_state;
    std::shared_ptr<Template> m_item;
    std::shared_ptr<TemplateCategory> m_category;
    std::optional<EditorSnapshot> m_snapshot;
};

} // namespace penwick
