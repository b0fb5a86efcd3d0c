#pragma once

#include "editor/core/EditorCollaborators.h"
#include "ui/tools/RewriteToolViewModel.h"

#include "ui/tools/ToolOverlay.h"

#include <functional>
#include <map>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace penwick {

class ConsentSheet;
class ToolBackdrop;
class ToolButton;
class ToolEditorPane;
class ToolPanel;
class ToolStatusCard;

// The rewrite tool ("Reply with AI") as a layer over the whole main window: a dimmed backdrop
// and a 990 by 660 panel whose left column holds the category tabs, the subtool pills, the
// customer message and the notes, and whose right column holds the generated reply. Behaviour
// lives in RewriteToolViewModel; the view only binds to it.
class RewriteToolView final : public ToolOverlay {
    Q_OBJECT
public:
    static constexpr QSize kPanelSize{990, 660};

    RewriteToolView(RewriteToolViewModel::Services services, const EditorCollaborators& editors,
                    std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~RewriteToolView() override;

    RewriteToolViewModel& model() const { return *m_model; }
    ToolEditorPane& sourcePane() const { return *m_source; }
    ToolEditorPane& resultPane() const { return *m_result; }
    QPlainTextEdit* notes() const { return m_notes; }
    ToolButton* generateButton() const { return m_generate; }
    ToolButton* regenerateButton() const { return m_regenerate; }
    ToolButton* copyButton() const { return m_copy; }
    ToolStatusCard* statusCard() const { return m_status; }
    ToolButton* categoryTab(RewriteCategory category) const;
    ToolButton* subtoolPill(RewriteSubtool subtool) const;

private:
    void refresh() override;
    void closeModel() override;
    void refreshConsent();

    std::unique_ptr<RewriteToolViewModel> m_model;
    std::map<RewriteCategory, ToolButton*> m_tabs;
    std::map<RewriteSubtool, ToolButton*> m_pills;
    ToolEditorPane* m_source = nullptr;
    QWidget* m_notesPane = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QWidget* m_resultColumn = nullptr;
    QStackedWidget* m_faces = nullptr;
    ToolEditorPane* m_result = nullptr;
    ToolButton* m_generate = nullptr;
    ToolButton* m_regenerate = nullptr;
    ToolButton* m_copy = nullptr;
    QLabel* m_copyFeedback = nullptr;
    ToolStatusCard* m_status = nullptr;
};

} // namespace penwick
