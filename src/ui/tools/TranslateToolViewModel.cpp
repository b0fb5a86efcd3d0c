#include "ui/tools/TranslateToolViewModel.h"
#include "ui/tools/ToolPaste.h"

#include "ai/AIService.h"
#include "ai/AIText.h"
#include "ai/AITranslation.h"
#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "editor/features/PasteboardReader.h"
#include "foundation/Error.h"
#include "helper/ResultCopyCoordinator.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"

#include <QMimeData>
#include <QRegularExpression>

#include <chrono>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::translation;

// The AI translator of one run: nothing goes out, and nothing comes back, once the run is
// cancelled.
Task<QString> translateUnlessCancelled(AITextTranslator inner, CancellationToken token,
                                       QString text, QString targetLanguage) {
    token.throwIfCancelled();
    QString translated = co_await inner(std::move(text), std::move(targetLanguage));
    token.throwIfCancelled();
    co_return translated;
}

Task<> runTranslation(QPointer<TranslationService> service, TranslationSource source,
                      QString targetLanguage, AITextTranslator translator) {
    if (!service) {
        co_return;
    }
    co_await service->translate(std::move(source), std::move(targetLanguage),
                                std::move(translator));
}

bool isBusyStatus(TranslationStatus::Kind kind) {
    using Kind = TranslationStatus::Kind;
    return kind == Kind::checkingLanguages || kind == Kind::extracting ||
           kind == Kind::translating || kind == Kind::reconstructing;
}

} // namespace

struct TranslateToolViewModel::Run {
    // Parented to the model and deleted later, since a run ends inside its own signal.
    QPointer<TranslationService> service;
    CancellationSource cancellation;
    MonoTime start;
};

TranslateToolViewModel::TranslateToolViewModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_languages(m_services.makeTranslationService()) {}

TranslateToolViewModel::~TranslateToolViewModel() {
    cancelRun();
}

void TranslateToolViewModel::setEditors(EditorContext* source, EditorContext* translation) {
    m_source = source;
    m_translation = translation;
}

bool TranslateToolViewModel::isBusy() const {
    return isBusyStatus(m_status.value().kind);
}

const QList<SupportedTranslationLanguage>& TranslateToolViewModel::supportedLanguages() const {
    return m_languages->supportedLanguages();
}

bool TranslateToolViewModel::canTranslate() const {
    return m_selectedLanguage.has_value() && !m_sourcePlainText.value().trimmed().isEmpty() &&
           !isBusy() && !m_run;
}

QString TranslateToolViewModel::consentDisclosure() const {
    return m_services.ai.consentDisclosure();
}

bool TranslateToolViewModel::consentNeedsProvider() const {
    return !m_services.ai.isConfigured();
}

QString TranslateToolViewModel::primarySubtag(const QString& id) {
    const qsizetype dash = id.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return (dash < 0 ? id : id.left(dash)).toLower();
}

QString TranslateToolViewModel::statusLine(const TranslationStatus& status) {
    using Kind = TranslationStatus::Kind;
    switch (status.kind) {
    case Kind::idle:
        return {};
    case Kind::checkingLanguages:
        return QStringLiteral("Checking language availability…");
    case Kind::extracting:
        return QStringLiteral("Preparing text…");
    case Kind::translating:
        return QStringLiteral("Translating…");
    case Kind::reconstructing:
        return QStringLiteral("Applying formatting…");
    case Kind::completed:
        return QStringLiteral("Translation complete");
    case Kind::failed:
        return QStringLiteral("Translation failed: ") + status.message;
    }
    return {};
}

std::optional<SupportedTranslationLanguage>
TranslateToolViewModel::defaultTarget(const QList<SupportedTranslationLanguage>& languages) {
    for (const SupportedTranslationLanguage& language : languages) {
        if (primarySubtag(language.id) == QStringLiteral("es")) {
            return language;
        }
    }
    if (languages.isEmpty()) {
        return std::nullopt;
    }
    return languages.constFirst();
}

void TranslateToolViewModel::setSelectedLanguage(
    std::optional<SupportedTranslationLanguage> language) {
    if (language == m_selectedLanguage) {
        return;
    }
    m_selectedLanguage = std::move(language);
    Q_EMIT selectedLanguageChanged();
}

void TranslateToolViewModel::loadLanguagesOnAppear() {
    m_languages->loadSupportedLanguages(QStringLiteral("en"));
    Q_EMIT languagesChanged();
    selectDefaultLanguageIfNeeded();
}

void TranslateToolViewModel::selectDefaultLanguageIfNeeded() {
    const auto& languages = supportedLanguages();
    if (m_selectedLanguage) {
        for (const auto& language : languages) {
            if (language.id == m_selectedLanguage->id) {
                return;
            }
        }
    }
    setSelectedLanguage(defaultTarget(languages));
}

void TranslateToolViewModel::reselectTargetLanguage(
    std::optional<SupportedTranslationLanguage> previous) {
    if (previous) {
        for (const auto& language : supportedLanguages()) {
            if (language.id == previous->id) {
                setSelectedLanguage(language);
                return;
            }
        }
    }
    setSelectedLanguage(defaultTarget(supportedLanguages()));
}

void TranslateToolViewModel::selectLanguage(const QString& id) {
    for (const auto& language : supportedLanguages()) {
        if (language.id == id) {
            setSelectedLanguage(language);
            return;
        }
    }
}

void TranslateToolViewModel::startTranslation() {
    if (!m_selectedLanguage) {
        Log::warning(kCategory, QStringLiteral("No target language selected"));
        return;
    }
    if (!m_source || !m_source->textView()) {
        Log::warning(kCategory, QStringLiteral("Cannot translate: no source text view"));
        return;
    }
    // What is sent is the source as it stands now, copied: typing on during the run changes
    // nothing of it.
    const std::optional<AttributedText> snapshot = m_source->attributedStringSnapshot();
    if (!snapshot || snapshot->length() < 1) {
        Log::info(kCategory, QStringLiteral("Cannot translate: source is empty"));
        return;
    }
    // Without a provider the request could only fail: the card asks for one instead.
    if (consentNeedsProvider() || !m_services.ai.hasAcceptedAIConsent()) {
        m_showAIConsent = true;
        return;
    }
    if (m_run) {
        return;
    }
    std::optional<QByteArray> annotations;
    if (const DocumentAnnotations found = DocumentAnnotations::extract(*snapshot);
        !found.isEmpty()) {
        annotations = found.encoded();
    }
    const SupportedTranslationLanguage target = *m_selectedLanguage;
    if (const auto& analytics = m_services.coordinator.analyticsService()) {
        analytics->track(analytics::translationStarted{
            .targetLanguage = target.id,
            .textLength = snapshot->length(),
            .translationMethod = QStringLiteral("ai"),
            .context = QStringLiteral("editor_tool"),
            .featureName = QStringLiteral("translate"),
        });
    }

    m_copyFeedback = QString();
    auto run = std::make_unique<Run>();
    std::unique_ptr<TranslationService> service = m_services.makeTranslationService();
    service->setParent(this);
    run->service = service.release();
    run->start = m_services.scheduler.now();
    Run* current = run.get();
    connect(run->service, &TranslationService::statusChanged, this,
            [this, current] { onRunStatusChanged(current); });
    m_run = std::move(run);

    AITextTranslator inner = aiTextTranslator(m_services.ai);
    const CancellationToken token = m_run->cancellation.token();
    AITextTranslator translator = [inner, token](QString text, QString language) {
        return translateUnlessCancelled(inner, token, std::move(text), std::move(language));
    };
    TranslationSource source{*snapshot, annotations};
    const QPointer<TranslationService> runService = m_run->service;
    const QString targetName = target.displayName;
    spawn([runService, source, targetName, translator]() {
        return runTranslation(runService, source, targetName, translator);
    });
    Log::info(kCategory, QStringLiteral("AI translation started"),
              {{QStringLiteral("target"), target.displayName}});
}

void TranslateToolViewModel::onRunStatusChanged(Run* run) {
    if (!m_run || m_run.get() != run || !run->service) {
        return; // A cancelled run's late word.
    }
    const TranslationStatus status = run->service->status();
    m_status = status;
    if (status.kind == TranslationStatus::Kind::completed) {
        handleTranslationCompleted(*run);
    } else if (status.kind == TranslationStatus::Kind::failed) {
        trackFailure(status.message);
        cancelRun();
    }
}

void TranslateToolViewModel::handleTranslationCompleted(Run& run) {
    const std::optional<TranslationResult> result = run.service->lastResult();
    if (!result) {
        Log::warning(kCategory, QStringLiteral("Translation completed but no result available"));
        cancelRun();
        return;
    }
    if (m_translation) {
        m_translation->loadRTF(result->rtfData, result->annotationsData, result->plainText);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_services.scheduler.now() - run.start);
    if (const auto& analytics = m_services.coordinator.analyticsService()) {
        analytics->track(analytics::translationCompleted{
            .targetLanguage =
                m_selectedLanguage ? m_selectedLanguage->id : QStringLiteral("unknown"),
            .durationMs = std::max<qint64>(0, elapsed.count()),
            .translationMethod = QStringLiteral("ai"),
            .resultLength = AIText::characterCount(result->plainText),
            .context = QStringLiteral("editor_tool"),
            .featureName = QStringLiteral("translate"),
        });
    }
    cancelRun();
    m_status = TranslationStatus{};
    Log::info(kCategory, QStringLiteral("Translation result loaded into read-only pane"));
    Q_EMIT translationLoaded();
}

void TranslateToolViewModel::trackFailure(const QString& message) {
    const auto& analytics = m_services.coordinator.analyticsService();
    if (!analytics) {
        return;
    }
    analytics->track(analytics::translationFailed{
        .errorType = message.contains(QStringLiteral("Language pack"))
                         ? QStringLiteral("language_unavailable")
                         : QStringLiteral("api_error"),
        .targetLanguage = m_selectedLanguage ? m_selectedLanguage->id : QStringLiteral("unknown"),
        .translationMethod = QStringLiteral("ai"),
    });
}

void TranslateToolViewModel::cancelRun() {
    if (!m_run) {
        return;
    }
    std::unique_ptr<Run> run = std::move(m_run);
    run->cancellation.cancel();
    if (run->service) {
        run->service->disconnect(this);
        run->service->deleteLater();
    }
}

void TranslateToolViewModel::acceptConsentAndTranslate() {
    // One acceptance per showing of the card: a second press before it closes does nothing.
    if (!m_showAIConsent) {
        return;
    }
    m_showAIConsent = false;
    m_services.ai.acceptConsent();
    startTranslation();
}

void TranslateToolViewModel::dismissConsent() {
    m_showAIConsent = false;
}

void TranslateToolViewModel::openAIProviderSettings() {
    m_showAIConsent = false;
    if (m_services.openAIProviderSettings) {
        m_services.openAIProviderSettings();
    }
}

void TranslateToolViewModel::clearEditors() {
    cancelRun();
    m_sourcePlainText = QString();
    if (m_source) {
        m_source->loadRTF(std::nullopt, std::nullopt, QString());
    }
    if (m_translation) {
        m_translation->loadRTF(std::nullopt, std::nullopt, QString());
    }
    m_status = TranslationStatus{};
    m_copyFeedback = QString();
    Log::debug(Log::Category::ui,
               QStringLiteral("Cleared translate source and translation editors"));
}

void TranslateToolViewModel::dismissFailure() {
    cancelRun();
    m_status = TranslationStatus{};
}

void TranslateToolViewModel::close() {
    cancelRun();
    m_status = TranslationStatus{};
}

void TranslateToolViewModel::copyTranslation() {
    if (!m_translation) {
        return;
    }
    const std::optional<AttributedText> snapshot = m_translation->attributedStringSnapshot();
    if (!snapshot) {
        return;
    }
    if (m_services.coordinator.copyTranslation(*snapshot)) {
        m_copyFeedback = QString();
        Log::debug(Log::Category::ui, QStringLiteral("Copied translation to clipboard"));
    } else {
        m_copyFeedback = kCopyFailedMessage;
    }
}

void TranslateToolViewModel::pasteIntoSource(const QMimeData* data) {
    if (!data) {
        return;
    }
    const std::optional<PastedText> pasted = pasteIntoEditor(*data, m_services.codec, m_source);
    if (!pasted) {
        return;
    }
    m_sourcePlainText = pasted->plain;
    Log::info(Log::Category::ui, QStringLiteral("Pasted into translate source"),
              {{QStringLiteral("source"), pasted->source}});
    if (m_sourcePlainText.value().trimmed().isEmpty()) {
        return;
    }
    const QString detected = m_languages->detectSourceLanguage(m_sourcePlainText);
    const std::optional<SupportedTranslationLanguage> previous = m_selectedLanguage;
    m_languages->loadSupportedLanguages(detected);
    Q_EMIT languagesChanged();
    reselectTargetLanguage(previous);
}

} // namespace penwick
