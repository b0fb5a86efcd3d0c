#include "ui/tools/RewriteToolViewModel.h"

#include "ai/AIService.h"
#include "ai/AIText.h"
#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "editor/features/PasteboardReader.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "helper/ResultCopyCoordinator.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "settings/Preferences.h"
#include "ui/tools/ToolPaste.h"

#include <QMimeData>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::ai;

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool isPolish(RewriteSubtool subtool) {
    return RewriteSubtools::category(subtool) == RewriteCategory::polish;
}

} // namespace

struct RewriteToolViewModel::Generation {
    quint64 id = 0;
    CancellationSource cancellation;
};

namespace {

// One generation's request and its outcome, handed back to the model while it lives and the
// generation is still its current one.
Task<> runGeneration(
    QPointer<RewriteToolViewModel> model, AIService* ai, quint64 id, CancellationToken token,
    RewriteRequest request,
    std::function<void(RewriteToolViewModel&, quint64, std::optional<QString>, QString, QString)>
        finish) {
    std::optional<QString> text;
    QString message;
    QString description;
    try {
        AIResponse response =
            co_await ai->generate(request.feature, request.inputs, request.templateID);
        text = response.text;
    } catch (const Error& e) {
        message = e.userMessage();
        description = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        description = message;
    }
    if (!model || token.isCancelled()) {
        co_return; // Cleared, dismissed or closed meanwhile: the outcome is nobody's.
    }
    finish(*model, id, std::move(text), std::move(message), std::move(description));
}

} // namespace

RewriteToolViewModel::RewriteToolViewModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

RewriteToolViewModel::~RewriteToolViewModel() {
    cancelGeneration();
    if (m_resetTimer) {
        m_services.scheduler.cancel(m_resetTimer);
    }
}

void RewriteToolViewModel::setEditors(EditorContext* source, EditorContext* result) {
    m_source = source;
    m_result = result;
}

RewriteRequest RewriteToolViewModel::request(RewriteSubtool subtool, const QString& message,
                                             const QString& notes) {
    switch (subtool) {
    case RewriteSubtool::proofread:
        return {AIFeature::grammarFix, {{QStringLiteral("text"), message}}, std::nullopt, false};
    case RewriteSubtool::friendly:
        return {AIFeature::toneChange,
                {{QStringLiteral("text"), message},
                 {QStringLiteral("tone"), QStringLiteral("friendly and warm")}},
                std::nullopt,
                false};
    case RewriteSubtool::shorten:
        return {AIFeature::custom,
                {{QStringLiteral("text"), message},
                 {QStringLiteral("instruction"), kShortenInstruction}},
                std::nullopt,
                false};
    default:
        return {
            AIFeature::replyScenario,
            {{QStringLiteral("customer_message"), message}, {QStringLiteral("agent_notes"), notes}},
            RewriteSubtools::scenarioTemplateID(subtool),
            true};
    }
}

RewriteCategory RewriteToolViewModel::selectedCategory() const {
    const auto stored =
        m_services.defaults.stringValue(PreferenceKeys::rewriteToolCategory.toString());
    if (!stored) {
        return RewriteCategory::scenarios;
    }
    return rewriteCategoryFromRawValue(*stored).value_or(RewriteCategory::scenarios);
}

QString RewriteToolViewModel::selectedSubtoolRaw() const {
    return m_services.defaults.stringValue(PreferenceKeys::rewriteToolSubtool.toString())
        .value_or(RewriteSubtools::rawValue(RewriteSubtool::angryCustomer));
}

std::optional<RewriteSubtool> RewriteToolViewModel::selectedSubtool() const {
    return RewriteSubtools::fromRawValue(selectedSubtoolRaw());
}

bool RewriteToolViewModel::hasTwoInputs() const {
    const auto subtool = selectedSubtool();
    return !subtool || !isPolish(*subtool);
}

bool RewriteToolViewModel::canGenerate() const {
    return selectedSubtool().has_value() && !m_sourcePlainText.trimmed().isEmpty() &&
           m_status.kind != ReplyStatus::Kind::generating;
}

bool RewriteToolViewModel::hasResult() const {
    return !m_resultPlainText.trimmed().isEmpty();
}

QString RewriteToolViewModel::consentDisclosure() const {
    return m_services.ai.consentDisclosure();
}

bool RewriteToolViewModel::consentNeedsProvider() const {
    return !m_services.ai.isConfigured();
}

void RewriteToolViewModel::setSourcePlainText(const QString& text) {
    if (text != m_sourcePlainText) {
        m_sourcePlainText = text;
        Q_EMIT changed();
    }
}

void RewriteToolViewModel::setAgentNotes(const QString& notes) {
    if (notes != m_agentNotes) {
        m_agentNotes = notes;
        Q_EMIT changed();
    }
}

void RewriteToolViewModel::setStatus(ReplyStatus status) {
    if (status != m_status) {
        m_status = std::move(status);
        Q_EMIT changed();
    }
}

void RewriteToolViewModel::selectCategory(RewriteCategory category) {
    m_services.defaults.setValue(PreferenceKeys::rewriteToolCategory.toString(),
                                 rawValue(category));
    const auto subtool = selectedSubtool();
    if (!subtool || RewriteSubtools::category(*subtool) != category) {
        m_services.defaults.setValue(
            PreferenceKeys::rewriteToolSubtool.toString(),
            RewriteSubtools::rawValue(RewriteSubtools::subtools(category).front()));
    }
    Q_EMIT changed();
}

void RewriteToolViewModel::toggleSubtool(RewriteSubtool subtool) {
    const auto current = selectedSubtool();
    m_services.defaults.setValue(PreferenceKeys::rewriteToolSubtool.toString(),
                                 current == subtool ? QString()
                                                    : RewriteSubtools::rawValue(subtool));
    Q_EMIT changed();
}

void RewriteToolViewModel::generateReply() {
    const auto subtool = selectedSubtool();
    if (!subtool) {
        Log::info(kCategory, QStringLiteral("Cannot generate reply: no subtool selected"));
        return;
    }
    const QString message = m_sourcePlainText.trimmed();
    if (message.isEmpty()) {
        Log::info(kCategory, QStringLiteral("Cannot generate reply: customer message is empty"));
        return;
    }
    // Without a provider the request could only fail: the card asks for one instead.
    if (consentNeedsProvider() || !m_services.ai.hasAcceptedAIConsent()) {
        if (!m_showAIConsent) {
            m_showAIConsent = true;
            Q_EMIT changed();
        }
        return;
    }
    if (m_generation) {
        return; // One generation at a time.
    }
    const QString notes = m_agentNotes.trimmed();
    const RewriteRequest request = RewriteToolViewModel::request(*subtool, message, notes);
    // Notes count only when they go out with the request.
    const bool sentNotes = request.sendsNotes && !notes.isEmpty();
    const QString raw = RewriteSubtools::rawValue(*subtool);
    const QString category = rawValue(RewriteSubtools::category(*subtool));
    m_copyFeedback.clear();
    setStatus({ReplyStatus::Kind::generating, {}});
    Log::info(kCategory, QStringLiteral("Reply generation started"),
              {{QStringLiteral("subtool"), raw},
               {QStringLiteral("hasTwoInputs"), boolText(hasTwoInputs())},
               {QStringLiteral("hasNotes"), boolText(sentNotes)}});
    const MonoTime start = m_services.scheduler.now();
    if (const auto& analytics = m_services.coordinator.analyticsService()) {
        analytics->track(analytics::rewriteStarted{
            .subtool = raw,
            .category = category,
            .hasNotes = sentNotes,
            .inputLength = AIText::characterCount(message),
            .context = QStringLiteral("editor_tool"),
            .featureName = raw,
        });
    }

    m_generation = std::make_unique<Generation>();
    m_generation->id = ++m_nextGeneration;
    auto finish = [start, raw, category](RewriteToolViewModel& model, quint64 id,
                                         std::optional<QString> text, QString error,
                                         QString description) {
        if (!model.m_generation || model.m_generation->id != id) {
            return;
        }
        model.m_generation.reset();
        const auto& analytics = model.m_services.coordinator.analyticsService();
        if (!text) {
            model.setStatus({ReplyStatus::Kind::failed, error});
            if (analytics) {
                analytics->track(analytics::rewriteFailed{
                    .subtool = raw, .errorType = QStringLiteral("api_error")});
            }
            Log::error(kCategory, QStringLiteral("Reply generation failed"),
                       LogError(QStringLiteral("com.vantu.penwick.ai"), 0, error),
                       {{QStringLiteral("subtool"), raw}, {QStringLiteral("error"), description}});
            return;
        }
        model.m_resultPlainText = *text;
        if (model.m_result) {
            model.m_result->loadRTF(std::nullopt, std::nullopt, *text);
        }
        model.setStatus({ReplyStatus::Kind::completed, {}});
        Q_EMIT model.changed();
        if (model.m_resetTimer) {
            model.m_services.scheduler.cancel(model.m_resetTimer);
        }
        const QPointer<RewriteToolViewModel> self(&model);
        model.m_resetTimer = model.m_services.scheduler.postAfter(kCompletedResetDelay, [self] {
            if (!self) {
                return;
            }
            self->m_resetTimer = 0;
            if (self->m_status.kind == ReplyStatus::Kind::completed) {
                self->setStatus({});
            }
        });
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            model.m_services.scheduler.now() - start);
        if (analytics) {
            analytics->track(analytics::rewriteCompleted{
                .subtool = raw,
                .category = category,
                .durationMs = std::max<qint64>(0, elapsed.count()),
                .resultLength = AIText::characterCount(*text),
                .featureName = raw,
            });
        }
        Log::info(
            kCategory, QStringLiteral("Reply generation completed"),
            {{QStringLiteral("subtool"), raw},
             {QStringLiteral("resultLength"), QString::number(AIText::characterCount(*text))}});
    };
    const QPointer<RewriteToolViewModel> self(this);
    AIService* ai = &m_services.ai;
    const quint64 id = m_generation->id;
    const CancellationToken token = m_generation->cancellation.token();
    spawn([self, ai, id, token, request, finish]() {
        return runGeneration(self, ai, id, token, request, finish);
    });
}

void RewriteToolViewModel::acceptConsentAndGenerate() {
    // One acceptance per showing of the card: a second press before it closes does nothing.
    if (!m_showAIConsent) {
        return;
    }
    m_showAIConsent = false;
    m_services.ai.acceptConsent();
    Q_EMIT changed();
    generateReply();
}

void RewriteToolViewModel::dismissConsent() {
    if (m_showAIConsent) {
        m_showAIConsent = false;
        Q_EMIT changed();
    }
}

void RewriteToolViewModel::openAIProviderSettings() {
    dismissConsent();
    if (m_services.openAIProviderSettings) {
        m_services.openAIProviderSettings();
    }
}

void RewriteToolViewModel::cancelGeneration() {
    if (m_generation) {
        m_generation->cancellation.cancel();
        m_generation.reset();
    }
}

void RewriteToolViewModel::dismissFailure() {
    cancelGeneration();
    setStatus({});
}

void RewriteToolViewModel::clearEditors() {
    cancelGeneration();
    m_sourcePlainText.clear();
    if (m_source) {
        m_source->loadRTF(std::nullopt, std::nullopt, QString());
    }
    m_agentNotes.clear();
    m_resultPlainText.clear();
    if (m_result) {
        m_result->loadRTF(std::nullopt, std::nullopt, QString());
    }
    m_copyFeedback.clear();
    m_status = {};
    Log::debug(Log::Category::ui,
               QStringLiteral("Cleared reply editors (customer message, notes, result)"));
    Q_EMIT changed();
}

void RewriteToolViewModel::close() {
    cancelGeneration();
}

void RewriteToolViewModel::pasteIntoCustomerMessage(const QMimeData* data) {
    if (!data) {
        return;
    }
    const std::optional<PastedText> pasted = pasteIntoEditor(*data, m_services.codec, m_source);
    if (!pasted) {
        return;
    }
    m_sourcePlainText = pasted->plain;
    Log::info(Log::Category::ui, QStringLiteral("Pasted into reply customer message editor"),
              {{QStringLiteral("source"), pasted->source}});
    Q_EMIT changed();
}

void RewriteToolViewModel::copyResult() {
    if (!m_result) {
        return;
    }
    const std::optional<AttributedText> snapshot = m_result->attributedStringSnapshot();
    if (!snapshot) {
        return;
    }
    if (m_services.coordinator.copyReply(*snapshot)) {
        m_copyFeedback.clear();
        Log::debug(Log::Category::ui, QStringLiteral("Copied generated reply to clipboard"));
    } else {
        m_copyFeedback = kCopyFailedMessage;
    }
    Q_EMIT changed();
}

} // namespace penwick
