#include "ai/ReplyModeComposer.h"

#include "ai/AIError.h"
#include "foundation/SerialWorker.h"
#include "logging/Log.h"
#include "platform/text/RichTextPackage.h"
#include "translation/AttributedStringReconstructor.h"
#include "translation/SegmentExtractor.h"

#include <QLocale>

namespace penwick {

namespace {

const Log::Category kAi = Log::Category::ai;
const QString kCandidateSeparator = QStringLiteral("\n---\n");

Log::Metadata errorMetadata(const Error& error) {
    return {{QStringLiteral("error"), error.userMessage()}};
}

// Logs `message` with the error attached and returns the error to throw.
AIError logged(const QString& message, AIError error) {
    Log::error(kAi, message, LogError(error), errorMetadata(error));
    return error;
}

QString count(qsizetype n) {
    return QString::number(n);
}

} // namespace

ReplyModeComposer::ReplyModeComposer(Generator generator, Scheduler& home)
    : m_generator(std::move(generator)),
      m_preparation(std::make_shared<SerialWorker>(QStringLiteral("reply-preparation"), home)) {}

ReplyModeComposer::~ReplyModeComposer() = default;

QString ReplyModeComposer::promptLanguageName(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    const QStringList pieces = trimmed.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString base = pieces.isEmpty() ? trimmed : pieces.first();
    const QLocale::Language language = QLocale::codeToLanguage(base);
    if (language != QLocale::AnyLanguage && language != QLocale::C) {
        const QString name = QLocale::languageToString(language);
        if (!name.isEmpty()) {
            return name.toUpper();
        }
    }
    return base.toUpper();
}

QString ReplyModeComposer::neutralizeBraces(QString text) {
    while (text.contains(QLatin1String("{{"))) {
        text.replace(QLatin1String("{{"), QLatin1String("{ {"));
    }
    while (text.contains(QLatin1String("}}"))) {
        text.replace(QLatin1String("}}"), QLatin1String("} }"));
    }
    return text;
}

std::optional<AttributedText> ReplyModeComposer::decodedRichBody(const ReplyCandidate& candidate) {
    if (!candidate.richBody) {
        return std::nullopt;
    }
    const QByteArray& data = *candidate.richBody;
    if (data.size() > kRichBodyCap) {
        Log::warning(kAi, QStringLiteral("Skipping richBody decode — exceeds cap"),
                     {{QStringLiteral("bytes"), count(data.size())},
                      {QStringLiteral("cap"), count(kRichBodyCap)}});
        return std::nullopt;
    }
    std::optional<AttributedText> text = RichTextPackage::readAny(data);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

AttributedText ReplyModeComposer::joinedCandidates(const QList<ReplyCandidate>& candidates) {
    AttributedText joined;
    bool first = true;
    for (const ReplyCandidate& candidate : candidates) {
        if (!first) {
            joined.append(kCandidateSeparator);
        }
        first = false;
        if (std::optional<AttributedText> rich = decodedRichBody(candidate)) {
            joined.append(*rich);
        } else {
            joined.append(candidate.body);
        }
    }
    return joined;
}

AttributedText ReplyModeComposer::removingStyleBreaks(const AttributedText& text) {
    if (!text.string().contains(kStyleBreakMarker)) {
        return text;
    }
    AttributedText copy = text;
    qsizetype at;
    while ((at = copy.string().indexOf(kStyleBreakMarker)) >= 0) {
        copy.remove(TextRange{at, kStyleBreakMarker.size()});
    }
    return copy;
}

AttributedText ReplyModeComposer::replyModeSource(const AttributedText& styleSamples,
                                                  const QList<ReplyCandidate>& candidates) {
    AttributedText source;
    if (styleSamples.length() > 0) {
        source.append(removingStyleBreaks(styleSamples));
        source.append(QLatin1Char('\n') + kStyleBreakMarker + QLatin1Char('\n'));
    }
    source.append(removingStyleBreaks(joinedCandidates(candidates)));
    return source;
}

ReplyModeComposer::SplitText ReplyModeComposer::splitPreparedText(const QString& prepared,
                                                                  bool hasStyles) {
    if (!hasStyles) {
        return {QString(), prepared};
    }
    const qsizetype at = prepared.indexOf(kStyleBreakMarker);
    if (at < 0) {
        Log::warning(kAi, QStringLiteral("ReplyModeComposer: STYLE_BREAK separator missing from "
                                         "prepared text — treating whole blob as templates"));
        return {QString(), prepared};
    }
    return {prepared.left(at).trimmed(), prepared.mid(at + kStyleBreakMarker.size()).trimmed()};
}

Task<QList<ReplyModeComposer::Draft>>
ReplyModeComposer::composeDraftReply(QString customerMessage, QList<ReplyCandidate> candidates,
                                     QString languageCode,
                                     std::optional<QString> secondLanguageCode) {
    const QString message = customerMessage.trimmed();
    const QString language = languageCode.trimmed();
    if (message.isEmpty() || language.isEmpty()) {
        throw logged(
            QStringLiteral("ReplyModeComposer: empty customer message or language for draftReply"),
            AIError::emptyInput());
    }
    // Copies: the composer may be gone when a suspended call resumes.
    const Generator generator = m_generator;
    const std::shared_ptr<SerialWorker> preparation = m_preparation;

    const QString languageName = promptLanguageName(language);
    const QString second = secondLanguageCode.value_or(QString()).trimmed();
    const bool twoLanguages = !second.isEmpty();
    const QString secondName = twoLanguages ? promptLanguageName(second) : QString();
    Log::debug(kAi, QStringLiteral("ReplyModeComposer.composeDraftReply"),
               {{QStringLiteral("language"), languageName},
                {QStringLiteral("alsoIn"), secondName},
                {QStringLiteral("candidates"), count(candidates.size())}});

    AIInputs inputs{{QStringLiteral("customer_message"), neutralizeBraces(message)},
                    {QStringLiteral("language"), neutralizeBraces(languageName)},
                    {QStringLiteral("also_in_language"), neutralizeBraces(secondName)},
                    {QStringLiteral("templates"), QString()}};
    std::optional<ExtractionResult> extraction;
    if (!candidates.isEmpty()) {
        // Named, and capturing a local rather than the parameter: g++ 12 destroys a
        // coroutine parameter twice when a temporary lambda captures it.
        auto prepare = [source = QList<ReplyCandidate>(candidates)] {
            return SegmentExtractor::extract(joinedCandidates(source), std::nullopt,
                                             MarkerStyle::squareBracket);
        };
        extraction = co_await preparation->run(std::move(prepare));
        inputs[QStringLiteral("templates")] = neutralizeBraces(extraction->preparedText);
    }

    const AIResponse response = co_await generator(AIFeature::draftReply, std::move(inputs));

    QStringList parts;
    for (const QString& part : response.text.split(kReplySeparator)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) {
            parts.append(trimmed);
        }
    }
    if (parts.isEmpty()) {
        throw logged(
            QStringLiteral("ReplyModeComposer: draftReply returned empty reply"),
            AIError::generationFailed(QStringLiteral("draftReply returned an empty reply")));
    }
    QStringList languages{language};
    if (twoLanguages) {
        languages.append(second);
    }
    QList<Draft> drafts;
    for (qsizetype i = 0; i < std::min(parts.size(), languages.size()); ++i) {
        drafts.append({languages[i], extraction ? AttributedStringReconstructor::reconstruct(
                                                      parts[i], *extraction)
                                                      .attributedString
                                                : AttributedText(parts[i])});
    }
    co_return drafts;
}

Task<ReplyModeComposer::RichReply>
ReplyModeComposer::composeRichReply(QString transcript, QList<ReplyCandidate> candidates,
                                    QString languageCode, AttributedText styleSamples) {
    const QString spoken = transcript.trimmed();
    const QString language = languageCode.trimmed();
    if (spoken.isEmpty() || language.isEmpty()) {
        throw logged(QStringLiteral("ReplyModeComposer: empty transcript or language"),
                     AIError::emptyInput());
    }
    const Generator generator = m_generator;
    const std::shared_ptr<SerialWorker> preparation = m_preparation;

    const QString languageName = promptLanguageName(language);
    Log::debug(kAi, QStringLiteral("ReplyModeComposer.composeRichReply"),
               {{QStringLiteral("language"), languageName},
                {QStringLiteral("candidates"), count(candidates.size())},
                {QStringLiteral("styleSamplesChars"), count(styleSamples.length())}});

    const bool hasStyles = styleSamples.length() > 0;
    auto prepare = [samples = AttributedText(styleSamples),
                    source = QList<ReplyCandidate>(candidates)] {
        return SegmentExtractor::extract(replyModeSource(samples, source), std::nullopt,
                                         MarkerStyle::squareBracket);
    };
    const ExtractionResult extraction = co_await preparation->run(std::move(prepare));
    const SplitText split = splitPreparedText(extraction.preparedText, hasStyles);
    const QString templates = neutralizeBraces(split.templates);
    const QString samples = split.samples.isEmpty() ? QString() : neutralizeBraces(split.samples);
    Log::info(kAi, QStringLiteral("ReplyModeComposer → AI generate"),
              {{QStringLiteral("feature"), QStringLiteral("replyModeCompose")},
               {QStringLiteral("transcriptChars"), count(spoken.size())},
               {QStringLiteral("templatesChars"), count(templates.size())},
               {QStringLiteral("stylesChars"), count(samples.size())},
               {QStringLiteral("language"), languageName}});

    // The transcript and the language name follow the same brace rule as every other input.
    AIInputs inputs{{QStringLiteral("transcript"), neutralizeBraces(spoken)},
                    {QStringLiteral("templates"), templates},
                    {QStringLiteral("language"), neutralizeBraces(languageName)},
                    {QStringLiteral("writing_style_samples"), samples}};
    const AIResponse response = co_await generator(AIFeature::replyModeCompose, std::move(inputs));
    const QString answer = response.text.trimmed();
    if (answer.isEmpty()) {
        throw logged(
            QStringLiteral("ReplyModeComposer: model returned empty reply"),
            AIError::generationFailed(QStringLiteral("replyModeCompose returned an empty reply")));
    }
    co_return RichReply{
        answer, AttributedStringReconstructor::reconstruct(answer, extraction).attributedString};
}

Task<QString> ReplyModeComposer::styledCompose(QString transcript, AttributedText styleSamples) {
    const QString spoken = transcript.trimmed();
    if (spoken.isEmpty()) {
        throw logged(QStringLiteral("ReplyModeComposer: empty transcript for styledCompose"),
                     AIError::emptyInput());
    }
    const Generator generator = m_generator;
    const QString samples = neutralizeBraces(styleSamples.string().trimmed());
    Log::info(kAi, QStringLiteral("ReplyModeComposer → AI generate"),
              {{QStringLiteral("feature"), QStringLiteral("styledCompose")},
               {QStringLiteral("transcriptChars"), count(spoken.size())},
               {QStringLiteral("stylesChars"), count(samples.size())}});
    AIInputs inputs{{QStringLiteral("transcript"), neutralizeBraces(spoken)},
                    {QStringLiteral("writing_style_samples"), samples}};
    const AIResponse response = co_await generator(AIFeature::styledCompose, std::move(inputs));
    const QString answer = response.text.trimmed();
    if (answer.isEmpty()) {
        throw logged(
            QStringLiteral("ReplyModeComposer: styledCompose returned empty result"),
            AIError::generationFailed(QStringLiteral("styledCompose returned an empty result")));
    }
    co_return answer;
}

} // namespace penwick
