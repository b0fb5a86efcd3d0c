#pragma once

#include "model/TemplateContent.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace penwick {

class EditorState;
class WebEditorCoordinatorRef;
class WebEditorHost;
class WebEditorState;
class EditorPage;

// The body editor of the template editor screen when the web engine is in use. It borrows the
// process's one editor view from the host for its life, places it in itself, and keeps a loading
// overlay ("Loading editor…") until the page is mounted, or an error overlay ("Editor failed to
// load") with Retry, which loads the page again, and a way to the standard editor, which the
// screen takes through nativeEditorRequested(). Main thread only.
class WebRichTextEditor final : public QWidget {
    Q_OBJECT
public:
    WebRichTextEditor(WebEditorHost& host, WebEditorState& webEditorState, EditorState* editorState,
                      WebEditorCoordinatorRef* coordinatorRef, WebEditorCollaborators collaborators,
                      QWidget* parent = nullptr);
    ~WebRichTextEditor() override;

    WebRichTextEditorCoordinator& coordinator() { return *m_coordinator; }
    // The view's update: new content (remounted only when it changed from outside) and the
    // editable flag.
    void update(const TemplateContent& content, bool isEditable);
    // Gives the page the keyboard focus: the view in the window, the caret in the document.
    void focusEditor();

signals:
    // The user chose the standard editor after the page failed.
    void nativeEditorRequested();
    // Escape typed in the page: the screen's own close, which the page never sees.
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshOverlay();

    QPointer<WebEditorHost> m_host;
    QPointer<WebEditorState> m_state;
    std::unique_ptr<WebRichTextEditorCoordinator> m_coordinator;
    QPointer<EditorPage> m_page;
    // While the page loads or takes in its content: keys meant for it are dropped.
    bool m_takesNoTyping = false;
    QWidget* m_overlay = nullptr;
    QLabel* m_loading = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorMessage = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_native = nullptr;
};

} // namespace penwick
