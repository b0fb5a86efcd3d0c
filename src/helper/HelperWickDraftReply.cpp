// Reply to This in the helper panel: drafts answers to the captured customer message from the
// user's templates, and copies the chosen draft with its placeholders filled.
#include "ai/DraftReplyProcessor.h"
#include "crossapp/PasteService.h"
#include "foundation/UserDefaults.h"
#include "helper/HelperWickCoordinator.h"
#include "helper/HelperWickViewModel.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "settings/Preferences.h"
#include "templates/LibraryText.h"

#include <QPointer>

namespace penwick {

namespace {

using Cat = Log::Category;

} // namespace

void HelperWickCoordinator::replyToThis() {
    DraftReplyState* state = m_viewModel ? m_viewModel->draftReplyState() : nullptr;
    if (!state) {
        Log::warning(Cat::helperWick,
                     QStringLiteral("Reply to This state not initialized — ignoring request"));
        return;
    }
    const QString text = m_viewModel->capturedText().value_or(QString());
    if (text.isEmpty()) {
        Log::warning(Cat::helperWick, QStringLiteral("No captured text for Reply to This"));
        state->setStatus(DraftReplyStatus::failed(
            QStringLiteral("No text captured. Select a customer message first."), false));
        return;
    }
    if (!makeDraftReplyProcessor) {
        Log::error(Cat::helperWick, QStringLiteral("Reply to This dependencies not configured"));
        state->setStatus(
            DraftReplyStatus::failed(QStringLiteral("AI service not available"), false));
        return;
    }
    if (!hasAcceptedAIConsent || !hasAcceptedAIConsent()) {
        Log::info(Cat::helperWick,
                  QStringLiteral("Reply to This blocked — AI consent not accepted"));
        state->setStatus(DraftReplyStatus::failed(
            QStringLiteral("AI consent is required. Enable it in Settings."), false));
        return;
    }
    std::unique_ptr<DraftReplyProcessor> processor = makeDraftReplyProcessor();
    if (!processor) {
        Log::error(Cat::helperWick, QStringLiteral("Reply to This dependencies not configured"));
        state->setStatus(
            DraftReplyStatus::failed(QStringLiteral("AI service not available"), false));
        return;
    }
    const DraftReplyLanguageMode mode = Preferences::draftReplyLanguageMode(m_c.defaults);
    // The run keeps its pipeline alive: dropping it here must not pull it from under a run that
    // is still unwinding.
    m_draftReplyProcessor = std::shared_ptr<DraftReplyProcessor>(std::move(processor));
    if (m_draftReplyCancel)
        m_draftReplyCancel->cancel();
    m_draftReplyCancel = std::make_unique<CancellationSource>();
    state->reset();
    Log::info(Cat::helperWick, QStringLiteral("Starting Reply to This pipeline"),
              {{QStringLiteral("mode"), rawValue(mode)},
               {QStringLiteral("textLength"), QString::number(LibraryText::characterCount(text))}});

    const QPointer<HelperWickCoordinator> self(this);
    const QPointer<DraftReplyState> weakState(state);
    const std::shared_ptr<DraftReplyProcessor> pipeline = m_draftReplyProcessor;
    const CancellationToken token = m_draftReplyCancel->token();
    auto running = std::make_shared<bool>(true);
    m_draftReplyRunning = running;
    spawn([self, weakState, pipeline, token, text, mode, running]() -> Task<void> {
        if (!self || !weakState || token.isCancelled()) {
            *running = false;
            co_return;
        }
        const QString second = Preferences::draftReplySecondLanguageCode(self->m_c.defaults);
        co_await pipeline->run(text, mode, second, weakState.data(), token);
        *running = false;
    });
}

bool HelperWickCoordinator::isDraftingReply() const {
    return m_draftReplyRunning && *m_draftReplyRunning && m_draftReplyCancel &&
           !m_draftReplyCancel->isCancelled();
}

bool HelperWickCoordinator::copyDraft(int index) {
    DraftReplyState* state = m_viewModel ? m_viewModel->draftReplyState() : nullptr;
    if (!state || !pasteService || index < 0 || index >= state->drafts().size()) {
        Log::error(Cat::helperWick,
                   QStringLiteral("Cannot copy drafted reply — state or PasteService missing"));
        return false;
    }
    const AttributedText filled = DraftReplyProcessor::fillPlaceholders(
        state->drafts().at(index).raw, state->placeholderValues());
    if (filled.length() == 0)
        return false;
    try {
        pasteService->copyRichText(filled);
    } catch (const std::exception& error) {
        const QString description = dynamic_cast<const Error*>(&error)
                                        ? static_cast<const Error&>(error).userMessage()
                                        : QString::fromUtf8(error.what());
        Log::error(Cat::helperWick, QStringLiteral("Failed to copy drafted reply to clipboard"),
                   error, {{QStringLiteral("error"), description}});
        return false;
    }
    Log::info(Cat::helperWick, QStringLiteral("Drafted reply copied to clipboard"),
              {{QStringLiteral("chars"), QString::number(filled.length())}});
    if (analyticsService) {
        analyticsService->track(AnalyticsEvent(analytics::helperWickToolResult{
            .toolType = QStringLiteral("reply_to_this"),
            .output = QStringLiteral("draft_copied"),
            .resultLength = LibraryText::characterCount(filled.string()),
            .draftIndex = index}));
    }
    // One pending close, for this opening of the panel: a later copy restarts it, a cancellation
    // or another opening voids it.
    const quint64 close = ++m_draftReplyClose;
    const quint64 session = m_session;
    const QPointer<HelperWickCoordinator> self(this);
    m_c.scheduler.postAfter(CopyOnlyCloseDelay, [self, close, session] {
        if (!self || self->m_draftReplyClose != close || self->m_session != session)
            return;
        self->hidePanelAndDimming();
        self->m_appTracker.restorePreviousApp();
    });
    return true;
}

void HelperWickCoordinator::cancelDraftReply() {
    if (m_draftReplyCancel)
        m_draftReplyCancel->cancel();
    ++m_draftReplyClose;
    m_draftReplyProcessor.reset();
}

} // namespace penwick
