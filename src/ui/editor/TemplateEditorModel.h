#pragma once

#include "editor/features/TemplateEditorSession.h"
#include "foundation/Scheduler.h"
#include "webeditor/core/EditorHeaderModel.h"

#include <QObject>
#include <QProperty>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class Scheduler;
class Template;
class TemplateCategory;
class TemplateStore;

// What the template editor opens: a new template in a collection, or a stored template.
struct TemplateEditorMode {
    std::shared_ptr<TemplateCategory> category; // create: the collection it goes into
    std::shared_ptr<Template> item;             // edit: the stored template

    static TemplateEditorMode create(std::shared_ptr<TemplateCategory> category) {
        return {std::move(category), nullptr};
    }
    static TemplateEditorMode edit(std::shared_ptr<Template> item) {
        return {nullptr, std::move(item)};
    }
    bool isCreate() const { return !item; }
};

// The template editor's state without its widgets: the header (title, keyword, collection), the
// body as the editor engine last reported it, and the save rules over TemplateEditorSession.
//
//  - Every user change (header or body) marks the editor dirty; an edited template is saved
//    automatically 15 seconds after the first change of a wait, a new one only explicitly.
//  - A write that fails is reported (status "error" with the library's sentence), the editor
//    stays open and dirty and the edits stay here for the next attempt.
//  - A keyword the header flags as used by another template is never erased by an automatic save
//    or the final flush: they keep the keyword stored now until the user resolves it. The
//    explicit save stores the keyword as typed.
//  - After the first explicit save of a new template the editor edits that template: later saves
//    update it instead of creating another.
//  - Discard puts back the template as loaded or last saved explicitly, its collection included.
//  - flush() is the last write before the editor goes away for any reason other than the user's
//    own close (another template opened, the workspace changing).
//
// The engine hands in the body through bodyEdited() and collects its final form through the
// exporter at an explicit save or the flush. Main thread only.
class TemplateEditorModel final : public QObject {
    Q_OBJECT
public:
    // The engine's export of its document: `stored` updated from the live document.
    using BodyExporter = std::function<TemplateContent(const TemplateContent& stored)>;

    // The counts follow the body this long after the last edit, not on every keystroke.
    static constexpr Duration recountDelay = std::chrono::milliseconds(300);

    TemplateEditorModel(std::shared_ptr<TemplateStore> store, Scheduler& scheduler,
                        TemplateEditorMode mode, QString triggerPrefixRaw = QStringLiteral(";"),
                        QObject* parent = nullptr);
    ~TemplateEditorModel() override;

    const TemplateEditorMode& mode() const { return m_mode; }
    EditorState& state() { return m_session->state(); }
    EditorHeaderModel& header() { return *m_header; }
    TemplateStore& store() const { return *m_store; }
    // The body fields as the engine last reported them (and as loaded).
    const TemplateContent& content() const { return m_content; }
    bool showDismissConfirmation() const { return m_showDismissConfirmation; }

    void setBodyExporter(BodyExporter exporter) { m_exporter = std::move(exporter); }

    // The engine's document changed by the user; `content` is what it holds now.
    void bodyEdited(const TemplateContent& content);
    // The engine re-exported its rich forms without a user edit (the delayed export): kept, and
    // a queued automatic save takes them.
    void bodyExported(const TemplateContent& content);

    // The explicit save; false when the title is blank or the write failed (the editor stays).
    bool save();
    // Header Save and the alert's "Save & Close": save, and close when it worked.
    void saveAndClose();
    // Close button, Escape, backdrop: the alert when dirty, else close.
    void attemptDismiss();
    // Header Discard and the alert's "Discard": revert and close; stays open when the revert
    // could not be written.
    void discardChanges();
    // The alert's "Cancel".
    void cancelDismiss();
    // The last write before the editor goes away by other means; false when a write failed, in
    // which case the editor should stay and show it. Typed text is never dropped for want of a
    // title: a stored template keeps its stored one, a new one takes placeholderTitle().
    bool flush();
    static QString placeholderTitle() { return QStringLiteral("Untitled Template"); }

signals:
    // Close the editor now.
    void dismissed();
    void showDismissConfirmationChanged();
    // After a new template has been written: the editor now edits it.
    void modeChanged();

private:
    void load();
    void editDidChange();
    void scheduleRecount();
    TemplateDraft draft(const TemplateContent& content,
                        const std::optional<QString>& keyword) const;
    std::optional<QString> keywordForAutosave() const;
    std::optional<QString> typedKeyword() const;
    TemplateContent collected() const;
    void rebaseHeader();
    void moveToCollection(const QString& categoryId);
    bool restoreCollection();
    void setShowDismissConfirmation(bool value);
    std::shared_ptr<TemplateCategory> chosenCategory() const;

    std::shared_ptr<TemplateStore> m_store;
    Scheduler& m_scheduler;
    TemplateEditorMode m_mode;
    std::unique_ptr<TemplateEditorSession> m_session;
    std::unique_ptr<EditorHeaderModel> m_header;
    TemplateContent m_content;
    BodyExporter m_exporter;
    // The collection of the edited template, and its place there, as loaded or last saved
    // explicitly.
    std::shared_ptr<TemplateCategory> m_originalCategory;
    qint64 m_originalSortOrder = 0;
    bool m_showDismissConfirmation = false;
    TimerId m_recountTimer = 0;
};

} // namespace penwick
