#pragma once

#include "editor/core/EditorCollaborators.h"
#include "ui/editor/TemplateEditorModel.h"

#include <QPointer>
#include <QWidget>

class QFrame;
#include <QMessageBox>

namespace penwick {

class EditorFooterBar;
class EditorHeaderView;
class NativeTemplatePane;

// The template editor laid over the main window's content: a dimmed backdrop and, centred on
// it, the editor window of 830 by 560 with the header, the native editor in its card and the
// footer. A click on the backdrop, Escape and the header's close button ask to close; a dirty
// editor asks first with "Unsaved Changes". The model holds every rule; this lays it out and
// connects the engine to it.
class TemplateEditorView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{830, 560};

    // Covers `parent` and follows its size. Takes ownership of `model`.
    TemplateEditorView(std::unique_ptr<TemplateEditorModel> model,
                       const EditorCollaborators& collaborators, QWidget* parent);
    ~TemplateEditorView() override;

    TemplateEditorModel& model() const { return *m_model; }
    NativeTemplatePane& pane() const { return *m_pane; }
    EditorHeaderView& headerView() const { return *m_header; }
    EditorFooterBar& footer() const { return *m_footer; }
    QFrame* window() const { return m_window; }
    // The unsaved-changes question while it shows.
    QMessageBox* confirmation() const { return m_confirmation; }
    // The warning about a refused image while it shows.
    QMessageBox* imageWarning() const { return m_imageWarning; }

    // Gives the body the keyboard focus.
    void focusEditor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showConfirmation();
    void showImageWarning(const QString& title, const QString& message);

    std::unique_ptr<TemplateEditorModel> m_model;
    QFrame* m_window = nullptr;
    EditorHeaderView* m_header = nullptr;
    NativeTemplatePane* m_pane = nullptr;
    EditorFooterBar* m_footer = nullptr;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_imageWarning;
};

} // namespace penwick
