#pragma once

#include "editor/features/PIIDetectionExtension.h"
#include "editor/view/EditorViewAssembly.h"
#include "foundation/Scheduler.h"
#include "model/TemplateContent.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDropEvent;
class QMimeData;
class QToolButton;

namespace penwick {

class FormattingToolbarView;
class PIIDetectionPanel;
class SearchReplaceBar;
class SearchReplaceBarModel;

// The native engine of the template editor: the formatting row, a divider, the find bar while
// search is open, and a WickTextView with the full extension set, loaded once from the
// template's content. Every edit of the user's reports the plain body (PlainText) at once; the
// rich forms (RTF and the annotations side-car) are exported half a second after the last edit,
// on the main thread from the document itself, and whenever the editor saves.
//
// An emptied document exports as empty (no rich body, no annotations), so deleting everything
// and saving does not bring the old text back; a document without structure stores no stale
// annotations either. Once the user has edited here, the web editor's own forms of the body
// (its JSON and HTML) and the original rich body of an import no longer describe it and are
// dropped, so the web editor, which mounts those first, and a paste, which prefers the original,
// show these edits too.
class NativeTemplatePane final : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration exportDelay = std::chrono::milliseconds(500);

    // With `personalData` the pane also finds personal data as the text is edited and shows the
    // findings in a strip above the text, whose "Replace All" puts placeholders in their place
    // as one undo step. The template editor's screen leaves it off.
    NativeTemplatePane(const EditorCollaborators& collaborators, QWidget* parent = nullptr,
                       std::optional<PIIDetectionExtension::Options> personalData = std::nullopt);
    ~NativeTemplatePane() override;

    // Replaces the document with `content` as one load: no edit is reported.
    void load(const TemplateContent& content);
    // `stored` with every field the document holds taken from it now.
    TemplateContent exported(const TemplateContent& stored) const;

    // Inline images: the "Insert Image…" button asks `chooseImageFile` (a file dialog unless
    // replaced) and inserts the file at the caret; image files dropped on the text land at the
    // drop point. Each file is checked by InlineImages::checkFile; a refused one is told through
    // imageRefused() and leaves the document as it was. True when the image went in.
    bool insertImageFile(const QString& path);
    void pickImage();
    std::function<std::optional<QString>()> chooseImageFile;
    QToolButton* insertImageButton() const { return m_insertImage; }

    // The formatting row above the text, and the find bar under it (shown while search is open).
    FormattingToolbarView& toolbar() const { return *m_toolbar; }
    SearchReplaceBar& searchBar() const { return *m_searchBar; }
    SearchReplaceBarModel& searchModel() const { return *m_searchModel; }
    // The personal-data strip and its detector; nullptr unless the pane was made with them.
    PIIDetectionPanel* personalDataPanel() const { return m_piiPanel; }
    PIIDetectionExtension* personalDataDetector() const { return m_piiDetection.get(); }

    WickTextView& textView() const { return m_editor->view(); }
    EditorContext& context() const { return m_editor->context(); }

signals:
    // The user changed the document; `plainText` is its text now.
    void edited(const QString& plainText);
    // The delayed export of the rich forms after the last edit.
    void exportDue();
    // An image was refused: a title and a sentence for the user.
    void imageRefused(const QString& title, const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onStorageEdited();
    // The local files of a drag that are images by name or content; empty when none is.
    static QStringList droppedImageFiles(const QMimeData* data);
    bool dropImageFiles(QDropEvent& event);

    Scheduler& m_scheduler;
    std::shared_ptr<PIIDetectionExtension> m_piiDetection;
    std::unique_ptr<EditorViewAssembly> m_editor;
    TimerId m_exportTimer = 0;
    bool m_loading = false;
    bool m_edited = false;
    QToolButton* m_insertImage = nullptr;
    FormattingToolbarView* m_toolbar = nullptr;
    std::unique_ptr<SearchReplaceBarModel> m_searchModel;
    SearchReplaceBar* m_searchBar = nullptr;
    PIIDetectionPanel* m_piiPanel = nullptr;
};

} // namespace penwick
