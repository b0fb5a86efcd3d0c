#pragma once

#include "editor/view/EditorViewAssembly.h"
#include "foundation/Scheduler.h"
#include "model/TemplateContent.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace penwick {

// The native engine of the template editor: a WickTextView with the full extension set, loaded
// once from the template's content. Every edit of the user's reports the plain text at once; the
// rich forms (RTF and the annotations side-car) are exported half a second after the last edit,
// on the main thread from the document itself, and whenever the editor saves.
//
// An emptied document exports as empty (no rich body, no annotations), so deleting everything
// and saving does not bring the old text back; a document without structure stores no stale
// annotations either.
class NativeTemplatePane final : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration exportDelay = std::chrono::milliseconds(500);

    NativeTemplatePane(const EditorCollaborators& collaborators, QWidget* parent = nullptr);
    ~NativeTemplatePane() override;

    // Replaces the document with `content` as one load: no edit is reported.
    void load(const TemplateContent& content);
    // `stored` with every field the document holds taken from it now.
    TemplateContent exported(const TemplateContent& stored) const;

    WickTextView& textView() const { return m_editor->view(); }
    EditorContext& context() const { return m_editor->context(); }

signals:
    // The user changed the document; `plainText` is its text now.
    void edited(const QString& plainText);
    // The delayed export of the rich forms after the last edit.
    void exportDue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onStorageEdited();

    Scheduler& m_scheduler;
    std::unique_ptr<EditorViewAssembly> m_editor;
    TimerId m_exportTimer = 0;
    bool m_loading = false;
};

} // namespace penwick
