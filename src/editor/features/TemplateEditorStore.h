#pragma once

#include "editor/features/EditorSnapshot.h"
#include "model/TemplateContent.h"

#include <QString>

#include <memory>
#include <optional>

namespace penwick {

class Template;
class TemplateCategory;

// What one write through the template library did.
struct TemplateWriteResult {
    enum class Outcome {
        // The change was made and written.
        saved,
        // Nothing was changed: the input was refused or there was nothing to do.
        unchanged,
        // Writing failed; `failureMessage` says so in words for the user.
        failed,
    };
    Outcome outcome = Outcome::unchanged;
    QString failureMessage;

    bool failed() const { return outcome == Outcome::failed; }
    static TemplateWriteResult failure(QString message) {
        return {Outcome::failed, std::move(message)};
    }
};

// A template a write created, with what the write did; `record` is null when it was refused.
struct CreatedTemplate {
    std::shared_ptr<Template> record;
    TemplateWriteResult write;
};

// What the template editor's save state needs of the template library of the open workspace. The
// library's store implements it. Every operation runs on the main thread, finishes before it
// returns, and reports a failed write instead of hiding it, so the editor can show it and keep
// the edits.
class TemplateEditorStore {
public:
    virtual ~TemplateEditorStore() = default;

    // Writes the editor's state into `item` without making a version. Refused (unchanged) when
    // the title is empty once spaces and tabs are trimmed.
    virtual TemplateWriteResult autosaveTemplate(const std::shared_ptr<Template>& item,
                                                 const QString& title,
                                                 const TemplateContent& content,
                                                 const std::optional<QString>& snippetKeyword) = 0;
    // A new template at the top of `category`. Refused for the same titles as an autosave.
    virtual CreatedTemplate addTemplate(const std::shared_ptr<TemplateCategory>& category,
                                        const QString& title, const TemplateContent& content,
                                        const std::optional<QString>& snippetKeyword) = 0;
    // Writes the editor's state into `item` and records it as its next version.
    virtual TemplateWriteResult saveVersion(const std::shared_ptr<Template>& item,
                                            const QString& title, const TemplateContent& content,
                                            const std::optional<QString>& snippetKeyword,
                                            const std::optional<QString>& changeNote) = 0;
    // Puts back what `snapshot` captured; unchanged when `item` holds it already.
    virtual TemplateWriteResult revertTemplate(const std::shared_ptr<Template>& item,
                                               const EditorSnapshot& snapshot) = 0;
};

} // namespace penwick
