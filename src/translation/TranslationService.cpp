#include "translation/TranslationService.h"

#include "foundation/Error.h"
#include "logging/Log.h"
#include "platform/language/LanguageRecognizer.h"
#include "translation/AttributedStringReconstructor.h"
#include "translation/SegmentExtractor.h"
#include "translation/TranslationLanguage.h"
#include "translation/TranslationPreferences.h"
#include "translation/TranslationSession.h"
#include "translation/URLLocalizer.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <array>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::translation;

struct NamedLanguage {
    const char16_t* id;
    const char16_t* name;
};

// Common names that the table spells differently ("Spanish" for "Spanish (Spain)").
constexpr std::array kFallbackLanguageNames = {
    NamedLanguage{u"ar", u"Arabic"},
    NamedLanguage{u"de", u"German"},
    NamedLanguage{u"es", u"Spanish"},
    NamedLanguage{u"fr", u"French"},
    NamedLanguage{u"hi", u"Hindi"},
    NamedLanguage{u"id", u"Indonesian"},
    NamedLanguage{u"it", u"Italian"},
    NamedLanguage{u"ja", u"Japanese"},
    NamedLanguage{u"ko", u"Korean"},
    NamedLanguage{u"nl", u"Dutch"},
    NamedLanguage{u"pl", u"Polish"},
    NamedLanguage{u"pt-BR", u"Portuguese (Brazil)"},
    NamedLanguage{u"ru", u"Russian"},
    NamedLanguage{u"th", u"Thai"},
    NamedLanguage{u"tr", u"Turkish"},
    NamedLanguage{u"uk", u"Ukrainian"},
    NamedLanguage{u"vi", u"Vietnamese"},
    NamedLanguage{u"zh-Hans", u"Chinese (Simplified)"},
    NamedLanguage{u"zh-Hant", u"Chinese (Traditional)"},
};

QString describe(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error)) {
        return e->userMessage();
    }
    return QString::fromUtf8(error.what());
}

// Rewrites the links of the translated text and of the runs by the active rules, for the target
// of the session configuration (an empty target when there is none any more).
void localizeLinks(QString& translated, ExtractionResult& extraction, const UserDefaults& defaults,
                   const std::optional<LanguagePair>& config) {
    const QList<URLLocalizationRule> rules = URLLocalizationRule::activeRules(defaults);
    if (rules.isEmpty()) {
        return;
    }
    const QString target = config ? config->target : QString();
    translated = URLLocalizer::localizeLinks(translated, target, rules);
    extraction.inlineFormatRuns =
        URLLocalizer::localizeLinks(extraction.inlineFormatRuns, target, rules);
    Log::debug(kCategory, QStringLiteral("Phase 2.5: URL localization applied"),
               {{QStringLiteral("rulesCount"), QString::number(rules.size())}});
}

// The English name of a language code ("es" gives "Spanish"), or the code itself when there is
// none.
QString englishLanguageName(const QString& code) {
    const QLocale::Language language = QLocale(code).language();
    if (language == QLocale::C || language == QLocale::AnyLanguage) {
        return code;
    }
    return QLocale::languageToString(language);
}

} // namespace

TranslationService::TranslationService(const Collaborators& collaborators, QObject* parent)
    : QObject(parent), m_sessions(collaborators.sessions), m_recognizer(collaborators.recognizer),
      m_defaults(collaborators.defaults) {}

TranslationService::~TranslationService() = default;

void TranslationService::setPendingSource(std::optional<TranslationSource> source) {
    m_pendingSource = std::move(source);
    Q_EMIT pendingSourceChanged();
}

void TranslationService::setLastResult(std::optional<TranslationResult> result) {
    m_lastResult = std::move(result);
    Q_EMIT lastResultChanged();
}

void TranslationService::setSessionConfig(std::optional<LanguagePair> config) {
    if (m_sessionConfig == config) {
        return;
    }
    m_sessionConfig = std::move(config);
    Q_EMIT sessionConfigChanged();
    if (m_sessionConfig) {
        spawn([this, session = m_sessions.makeSession(*m_sessionConfig)]() -> Task<> {
            co_await performTranslation(session);
        });
    }
}

void TranslationService::loadSupportedLanguages(const QString& sourceLanguage) {
    m_sourceLanguage = sourceLanguage;
    QList<SupportedTranslationLanguage> languages;
    for (const TranslationLanguage& language : TranslationLanguage::all()) {
        if (language.id != sourceLanguage) {
            languages.append({language.id, language.name, true});
        }
    }
    std::stable_sort(languages.begin(), languages.end(),
                     [](const auto& a, const auto& b) { return a.displayName < b.displayName; });
    if (languages != m_supportedLanguages) {
        m_supportedLanguages = languages;
        Q_EMIT supportedLanguagesChanged();
    }
    Log::info(kCategory, QStringLiteral("Loaded all AI languages"),
              {{QStringLiteral("count"), QString::number(languages.size())},
               {QStringLiteral("source"), sourceLanguage}});
}

QString TranslationService::detectSourceLanguage(const QString& text) const {
    const std::optional<QString> language = m_recognizer.dominantLanguage(text);
    if (!language) {
        Log::info(kCategory,
                  QStringLiteral("Language detection inconclusive, defaulting to English"));
        return QStringLiteral("en");
    }
    Log::info(kCategory, QStringLiteral("Detected source language"),
              {{QStringLiteral("language"), *language}});
    return *language;
}

QString TranslationService::languageId(const QString& displayName) {
    const QString lower = displayName.toLower();
    for (const TranslationLanguage& language : TranslationLanguage::all()) {
        if (language.name.toLower() == lower) {
            return language.id;
        }
    }
    for (const NamedLanguage& language : kFallbackLanguageNames) {
        if (QString::fromUtf16(language.name).toLower() == lower) {
            return QString::fromUtf16(language.id);
        }
    }
    Log::warning(kCategory, QStringLiteral("Could not resolve language ID from display name"),
                 {{QStringLiteral("displayName"), displayName}});
    return lower;
}

ExtractionResult TranslationService::prependingHeader(const QString& header,
                                                      const ExtractionResult& extraction) {
    ExtractionResult out = extraction;
    out.preparedText = header + QStringLiteral("\n\n") + extraction.preparedText;
    ParagraphAttributeMap headerMap;
    headerMap.originalText = header;
    out.paragraphMaps = {headerMap, ParagraphAttributeMap()};
    out.paragraphMaps.append(extraction.paragraphMaps);
    out.softSeparators = {false, false};
    out.softSeparators.append(extraction.softSeparators);
    return out;
}

Task<> TranslationService::translate(TranslationSource source, QString targetLanguage,
                                     AITextTranslator translator) {
    QPointer<TranslationService> self(this);
    setStatus({TranslationStatus::Kind::extracting});
    Log::debug(kCategory, QStringLiteral("AI Phase 1: Extracting text and formatting"));
    ExtractionResult extraction =
        SegmentExtractor::extract(source.text, source.annotationsData, MarkerStyle::squareBracket);
    if (extraction.preparedText.isEmpty()) {
        Log::warning(kCategory, QStringLiteral("AI extraction produced empty text"));
        setStatus(TranslationStatus::failed(QStringLiteral("No translatable content found")));
        co_return;
    }

    const bool withHeader = TranslationPreferences::headerEnabled(m_defaults);
    QString sourceName;
    if (withHeader) {
        const QString sourceCode = detectSourceLanguage(source.text.string());
        m_sourceLanguage = sourceCode;
        sourceName = englishLanguageName(sourceCode);
        QString header = TranslationPreferences::headerTemplate(m_defaults);
        header.replace(QStringLiteral("{target_language}"), targetLanguage);
        header.replace(u'\n', u' ');
        header = header.trimmed();
        if (!header.isEmpty()) {
            extraction = prependingHeader(header, extraction);
            Log::debug(kCategory, QStringLiteral("AI translation: header prepended"),
                       {{QStringLiteral("headerLength"), QString::number(header.size())}});
        }
    }

    setStatus({TranslationStatus::Kind::translating});
    Log::debug(kCategory, QStringLiteral("AI Phase 2: Sending to the AI provider"),
               {{QStringLiteral("textLength"), QString::number(extraction.preparedText.size())},
                {QStringLiteral("paragraphMaps"), QString::number(extraction.paragraphMaps.size())},
                {QStringLiteral("placeholders"), QString::number(extraction.placeholders.size())},
                {QStringLiteral("inlineRuns"), QString::number(extraction.inlineFormatRuns.size())},
                {QStringLiteral("targetLanguage"), targetLanguage}});
    QString translated;
    std::exception_ptr failure;
    try {
        const QString prepared = extraction.preparedText;
        translated = co_await translator(prepared, targetLanguage);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        QString message;
        std::optional<LogError> logError;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            message = describe(e);
            logError = LogError(e);
        } catch (...) {
            message = QStringLiteral("The translation failed.");
        }
        setStatus(TranslationStatus::failed(message));
        Log::log(Log::Level::error, kCategory, QStringLiteral("AI translation pipeline failed"),
                 logError, Log::Metadata{{QStringLiteral("error"), message}});
        co_return;
    }
    if (withHeader && translated.contains(QStringLiteral("{source_language}"))) {
        // Filled here rather than sent, so the language's name is never translated.
        translated.replace(QStringLiteral("{source_language}"), sourceName);
        Log::debug(kCategory,
                   QStringLiteral("AI translation: source language placeholder filled locally"),
                   {{QStringLiteral("name"), sourceName}});
    }
    Log::debug(kCategory, QStringLiteral("AI Phase 2: Translation received"),
               {{QStringLiteral("resultLength"), QString::number(translated.size())},
                {QStringLiteral("newlineCount"), QString::number(translated.count(u'\n'))}});

    const QList<URLLocalizationRule> rules = URLLocalizationRule::activeRules(m_defaults);
    if (!rules.isEmpty()) {
        const QString languageId = TranslationService::languageId(targetLanguage);
        translated = URLLocalizer::localizeLinks(translated, languageId, rules);
        extraction.inlineFormatRuns =
            URLLocalizer::localizeLinks(extraction.inlineFormatRuns, languageId, rules);
        Log::debug(kCategory, QStringLiteral("AI Phase 2.5: URL localization applied"),
                   {{QStringLiteral("rulesCount"), QString::number(rules.size())},
                    {QStringLiteral("resolvedLangId"), languageId}});
    }

    setStatus({TranslationStatus::Kind::reconstructing});
    Log::debug(kCategory, QStringLiteral("AI Phase 3: Reconstructing formatted text"));
    TranslationResult result = AttributedStringReconstructor::reconstruct(translated, extraction);
    const auto plainLength = result.plainText.size();
    const bool hasRtf = result.rtfData.has_value();
    const bool hasAnnotations = result.annotationsData.has_value();
    setLastResult(std::move(result));
    setStatus({TranslationStatus::Kind::completed});
    Log::info(kCategory, QStringLiteral("AI translation completed successfully"),
              {{QStringLiteral("plainTextLength"), QString::number(plainLength)},
               {QStringLiteral("hasRTF"), booleanText(hasRtf)},
               {QStringLiteral("hasAnnotations"), booleanText(hasAnnotations)}});
}

void TranslationService::reset() {
    setStatus({});
    setLastResult(std::nullopt);
    setPendingSource(std::nullopt);
    if (m_sessionConfig) {
        m_sessionConfig.reset();
        Q_EMIT sessionConfigChanged();
    }
    Log::debug(kCategory, QStringLiteral("Translation service reset"));
}

Task<> TranslationService::performTranslation(std::shared_ptr<TranslationSession> session) {
    QPointer<TranslationService> self(this);
    if (!m_pendingSource) {
        Log::warning(kCategory, QStringLiteral("performTranslation called without pending source"));
        setStatus(TranslationStatus::failed(QStringLiteral("No source content to translate")));
        co_return;
    }
    const TranslationSource source = *m_pendingSource;

    setStatus({TranslationStatus::Kind::extracting});
    Log::debug(kCategory, QStringLiteral("Phase 1: Extracting text and formatting"));
    ExtractionResult extraction =
        SegmentExtractor::extract(source.text, source.annotationsData, MarkerStyle::angleBracket);
    if (extraction.preparedText.isEmpty()) {
        Log::warning(kCategory, QStringLiteral("Extraction produced empty text"));
        setStatus(TranslationStatus::failed(QStringLiteral("No translatable content found")));
        co_return;
    }

    setStatus({TranslationStatus::Kind::translating});
    QString translated;
    std::exception_ptr failure;
    try {
        Log::debug(kCategory,
                   QStringLiteral("Phase 2: Preparing session (may prompt language download)"));
        co_await session->prepare();
        if (!self) {
            co_return;
        }
        Log::debug(
            kCategory, QStringLiteral("Phase 2: Sending to on-device translation"),
            {{QStringLiteral("textLength"), QString::number(extraction.preparedText.size())}});
        translated = co_await session->translate(extraction.preparedText);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setPendingSource(std::nullopt);
        QString message;
        std::optional<LogError> logError;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            message = describe(e);
            logError = LogError(e);
        } catch (...) {
            message = QStringLiteral("The translation failed.");
        }
        setStatus(TranslationStatus::failed(message));
        Log::log(Log::Level::error, kCategory, QStringLiteral("Translation pipeline failed"),
                 logError, Log::Metadata{{QStringLiteral("error"), message}});
        co_return;
    }
    Log::debug(kCategory, QStringLiteral("Phase 2: Translation received"),
               {{QStringLiteral("resultLength"), QString::number(translated.size())}});

    localizeLinks(translated, extraction, m_defaults, m_sessionConfig);

    setStatus({TranslationStatus::Kind::reconstructing});
    Log::debug(kCategory, QStringLiteral("Phase 3: Reconstructing formatted text"));
    TranslationResult result = AttributedStringReconstructor::reconstruct(translated, extraction);
    const auto plainLength = result.plainText.size();
    const bool hasRtf = result.rtfData.has_value();
    const bool hasAnnotations = result.annotationsData.has_value();
    setLastResult(std::move(result));
    setPendingSource(std::nullopt);
    setStatus({TranslationStatus::Kind::completed});
    Log::info(kCategory, QStringLiteral("Translation completed successfully"),
              {{QStringLiteral("plainTextLength"), QString::number(plainLength)},
               {QStringLiteral("hasRTF"), booleanText(hasRtf)},
               {QStringLiteral("hasAnnotations"), booleanText(hasAnnotations)}});
}

} // namespace penwick
