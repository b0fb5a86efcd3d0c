#pragma once

#include "editor/core/EditorCollaborators.h"
#include "editor/view/LinkPopoverView.h"
#include "ui/editor/TemplateEditorModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
#include <QMessageBox>

namespace penwick {

class EditorFooterBar;
class EditorHeaderView;
class LinkPopoverModel;
class NativeTemplatePane;
class RichTextCodec;
class WebEditorCoordinatorRef;
class WebEditorHost;
class WebEditorState;
class WebEditorToolbar;
class WebRichTextEditor;

// The template editor laid over the main window's content: a dimmed backdrop and, centred on
// it, the editor window of 830 by 560 with the header, the native editor in its card and the
// footer. A click on the backdrop, Escape and the header's close button ask to close; a dirty
// editor asks first with "Unsaved Changes". The model holds every rule; this lays it out and
// connects the engine to it.
//
// The engine is the web editor (its toolbar and the process's one page) when a web host is
// given, else the native pane. Both report to the same model. When the page fails to load, its
// "Use the standard editor" replaces it with the native pane, which takes over the body as the
// model holds it.
class TemplateEditorView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{830, 560};

    // Covers `parent` and follows its size. Takes ownership of `model`. With `webHost` the body
    // is edited in the web editor on that host.
    TemplateEditorView(std::unique_ptr<TemplateEditorModel> model,
                       const EditorCollaborators& collaborators, QWidget* parent,
                       WebEditorHost* webHost = nullptr);
    ~TemplateEditorView() override;

    TemplateEditorModel& model() const { return *m_model; }
    // The native pane; only while the native engine is in use.
    NativeTemplatePane& pane() const { return *m_pane; }
    NativeTemplatePane* nativePane() const { return m_pane; }
    // The web editor, while it is the engine.
    WebRichTextEditor* webEditor() const { return m_web; }
    WebEditorState* webEditorState() const { return m_webState.get(); }
    // Replaces the web editor with the native pane (nothing when the native pane is up).
    void useNativeEngine();
    // The web toolbar's image button: asks this for a file (a file dialog unless replaced),
    // checks it as the native pane does and sends it to the page as a data URL.
    std::function<std::optional<QString>()> chooseWebImageFile;
    EditorHeaderView& headerView() const { return *m_header; }
    EditorFooterBar& footer() const { return *m_footer; }
    QFrame* window() const { return m_window; }
    // The unsaved-changes question while it shows.
    QMessageBox* confirmation() const { return m_confirmation; }
    // The warning about a refused image while it shows.
    QMessageBox* imageWarning() const { return m_imageWarning; }
    // The web editor's link entry, once the page first asked for a link.
    LinkPopoverView* webLinkEntry() const { return m_webLinkEntry; }

    // Gives the body the keyboard focus.
    void focusEditor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showConfirmation();
    void buildNative();
    void buildWeb(WebEditorHost& host);
    void pickWebImage();
    void showWebLinkEntry();
    void insertWebLink();
    void closeWebLinkEntry();
    void showImageWarning(const QString& title, const QString& message);

    std::unique_ptr<TemplateEditorModel> m_model;
    QFrame* m_window = nullptr;
    EditorHeaderView* m_header = nullptr;
    EditorCollaborators m_collaborators;
    QFrame* m_card = nullptr;
    NativeTemplatePane* m_pane = nullptr;
    std::unique_ptr<WebEditorState> m_webState;
    std::unique_ptr<WebEditorCoordinatorRef> m_webRef;
    WebEditorToolbar* m_webToolbar = nullptr;
    WebRichTextEditor* m_web = nullptr;
    std::unique_ptr<LinkPopoverModel> m_webLinkModel;
    QPointer<LinkPopoverView> m_webLinkEntry;
    EditorFooterBar* m_footer = nullptr;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_imageWarning;
};

} // namespace penwick
