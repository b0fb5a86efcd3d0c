#pragma once

#include "editor/core/EditorCollaborators.h"
#include "ui/tools/TranslateToolViewModel.h"

#include "ui/tools/ToolOverlay.h"

#include <functional>

namespace penwick {

class ConsentSheet;
class ToolBackdrop;
class ToolButton;
class ToolEditorPane;
class ToolPanel;
class ToolStatusCard;

// The translate tool as a layer over the whole main window: a dimmed backdrop and an 830 by 644
// panel with "Back", the title and "Translate" on top, the source pane, the target-language pill
// and the read-only translation pane. Behaviour lives in TranslateToolViewModel; the view only
// binds to it. It calls `onDismiss` to be removed (backdrop, "Back"); closing cancels a run.
class TranslateToolView final : public ToolOverlay {
    Q_OBJECT
public:
    static constexpr QSize kPanelSize{830, 644};

    TranslateToolView(TranslateToolViewModel::Services services, const EditorCollaborators& editors,
                      Scheduler& scheduler, std::function<void()> onDismiss,
                      QWidget* parent = nullptr);
    ~TranslateToolView() override;

    TranslateToolViewModel& model() const { return *m_model; }
    ToolEditorPane& sourcePane() const { return *m_source; }
    ToolEditorPane& translationPane() const { return *m_translation; }
    ToolButton* translateButton() const { return m_translate; }
    ToolButton* copyButton() const { return m_copy; }
    ToolButton* languageButton() const { return m_language; }
    ToolStatusCard* statusCard() const { return m_status; }
    // The consent sheet while it is shown.

private:
    void refresh() override;
    void closeModel() override;
    void refreshLanguage();
    void refreshConsent();
    void showLanguageMenu();

    std::unique_ptr<TranslateToolViewModel> m_model;
    QWidget* m_body = nullptr;
    ToolEditorPane* m_source = nullptr;
    ToolEditorPane* m_translation = nullptr;
    ToolButton* m_translate = nullptr;
    ToolButton* m_copy = nullptr;
    ToolButton* m_language = nullptr;
    QWidget* m_copyFeedback = nullptr;
    ToolStatusCard* m_status = nullptr;
};

} // namespace penwick
