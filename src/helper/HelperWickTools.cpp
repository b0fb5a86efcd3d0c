// The helper view model's tool activation and deactivation.

#include "helper/HelperWickViewModel.h"

#include "ai/AIService.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "templates/LibraryText.h"

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

bool isAITool(HelperWickTool tool) {
    return tool == HelperWickTool::translate || tool == HelperWickTool::fixGrammar ||
           tool == HelperWickTool::draftReply;
}

} // namespace

void HelperWickViewModel::activateTranslate() {
    activateTool(HelperWickTool::translate, false);
}

void HelperWickViewModel::activatePolish() {
    activateTool(HelperWickTool::polish, true);
}

void HelperWickViewModel::activateSaveAsTemplate() {
    activateTool(HelperWickTool::saveAsTemplate, true);
}

void HelperWickViewModel::activateFixGrammar() {
    activateTool(HelperWickTool::fixGrammar, true);
}

void HelperWickViewModel::activateDraftReply() {
    activateTool(HelperWickTool::draftReply, true);
}

void HelperWickViewModel::activateTool(HelperWickTool tool, bool needsCapture) {
    const std::optional<QString> captured = m_capturedText;
    if (needsCapture && !captured) {
        return;
    }
    m_activeTool = tool;
    m_toolStatus = tool == HelperWickTool::translate ? HelperWickToolStatus::selectingLanguage()
                                                     : HelperWickToolStatus::idle();
    switch (tool) {
    case HelperWickTool::translate:
        setTranslateSearchText(QString());
        m_translateSelectionSection =
            !pinnedLanguages().isEmpty()   ? TranslateSelectionSection::pinned
            : !recentLanguages().isEmpty() ? TranslateSelectionSection::recent
                                           : TranslateSelectionSection::allLanguages;
        m_selectedLanguageIndex = 0;
        Log::info(kCategory, QStringLiteral("Translate tool activated"));
        break;
    case HelperWickTool::polish:
        Log::info(kCategory,
                  QStringLiteral("Polish tool activated (stub — AIService wiring pending)"));
        break;
    case HelperWickTool::saveAsTemplate: {
        // The form's functions hold the view model weakly: the form never keeps it alive.
        QPointer<HelperWickViewModel> self(this);
        setSaveTemplateState(std::make_unique<SaveAsTemplateState>(
            [self] { return self ? self->categories() : TemplateCategoryList(); },
            [self](const QString& name, const std::shared_ptr<TemplateCategory>& category,
                   const std::optional<QString>& keyword) -> std::optional<SavedSelection> {
                if (!self) {
                    return std::nullopt;
                }
                return self->saveAsTemplate(name, category, keyword);
            },
            [self](const QString& keyword) {
                return self && self->isSnippetKeywordTaken(keyword);
            }));
        Log::debug(kCategory, QStringLiteral("Save as Template tool activated"));
        break;
    }
    case HelperWickTool::fixGrammar:
        setFixGrammarState(std::make_unique<FixGrammarState>());
        Log::info(kCategory, QStringLiteral("Fix Grammar tool activated"));
        break;
    case HelperWickTool::draftReply:
        setDraftReplyState(std::make_unique<DraftReplyState>());
        Log::info(kCategory, QStringLiteral("Reply to This tool activated"));
        break;
    }

    track(analytics::helperWickToolActivated{
        .toolType = analyticsToolType(tool),
        .hasCapturedText = captured.has_value(),
        .capturedTextLength = captured ? LibraryText::characterCount(*captured) : 0,
        .isRichText = m_capturedRichBody.value().has_value()});

    if (!isAITool(tool)) {
        return;
    }
    if (m_aiService && m_aiService->hasAcceptedAIConsent()) {
        return;
    }
    track(analytics::helperWickToolBlocked{.toolType = analyticsToolType(tool),
                                           .reason = QStringLiteral("ai_consent_required")});
}

void HelperWickViewModel::deactivateTool() {
    m_activeTool = std::nullopt;
    m_toolStatus = HelperWickToolStatus::idle();
    setSaveTemplateState(nullptr);
    setFixGrammarState(nullptr);
    setDraftReplyState(nullptr);
    setTranslateSearchText(QString());
    Log::info(kCategory, QStringLiteral("Tool deactivated"));
}

bool HelperWickViewModel::isSnippetKeywordTaken(const QString& keyword) const {
    return m_keywordInUse && m_keywordInUse(keyword);
}

} // namespace penwick
