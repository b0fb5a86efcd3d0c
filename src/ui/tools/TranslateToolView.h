#pragma once

#include "editor/core/EditorCollaborators.h"
#include "ui/tools/TranslateToolViewModel.h"

#include <QPointer>
#include <QWidget>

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
class TranslateToolView final : public QWidget {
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
    ConsentSheet* consentSheet() const { return m_consent; }
    QWidget* panel() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void refreshLanguage();
    void refreshConsent();
    void showLanguageMenu();
    void dismiss();

    std::unique_ptr<TranslateToolViewModel> m_model;
    std::function<void()> m_onDismiss;
    ToolBackdrop* m_backdrop = nullptr;
    ToolPanel* m_panel = nullptr;
    QWidget* m_body = nullptr;
    ToolEditorPane* m_source = nullptr;
    ToolEditorPane* m_translation = nullptr;
    ToolButton* m_back = nullptr;
    ToolButton* m_translate = nullptr;
    ToolButton* m_copy = nullptr;
    ToolButton* m_language = nullptr;
    QWidget* m_copyFeedback = nullptr;
    ToolStatusCard* m_status = nullptr;
    QPointer<ConsentSheet> m_consent;
    bool m_dismissed = false;
};

} // namespace penwick
