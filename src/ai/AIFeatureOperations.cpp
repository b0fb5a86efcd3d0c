// The feature operations of AIService: each builds the inputs its feature's prompt template
// expects, runs AIService::generate() and turns the answer into what its caller needs. They add no
// checks of their own; consent, blank input, rate, time-out, status and errors are generate()'s.

#include "ai/AIService.h"
#include "ai/AIText.h"
#include "logging/Log.h"
#include "translation/AttributedStringReconstructor.h"
#include "translation/SegmentExtractor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::ai;
constexpr int kDeepestSearch = 4;

bool hasText(const QJsonValue& value) {
    return value.isString() && !value.toString().trimmed().isEmpty();
}

// The first string with text in `value`, depth first: an object's members in ascending key order,
// an array's elements in order, nothing deeper than kDeepestSearch.
std::optional<QString> firstText(const QJsonValue& value, int depth) {
    if (depth > kDeepestSearch) {
        return std::nullopt;
    }
    if (hasText(value)) {
        return value.toString();
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        keys.sort();
        for (const QString& key : keys) {
            if (auto found = firstText(object.value(key), depth + 1)) {
                return found;
            }
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (auto found = firstText(element, depth + 1)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// The name a JSON answer carries, when the answer is JSON and holds one.
std::optional<QString> nameInJson(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        return std::nullopt;
    }
    const QJsonValue top =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    if (top.isObject()) {
        const QJsonObject object = top.toObject();
        for (const char* key : {"name", "style_name", "styleName", "title", "label"}) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (hasText(value)) {
                return value.toString();
            }
        }
    }
    return firstText(top, 0);
}

QString trimQuotes(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isQuote = [](QChar c) { return c == u'"' || c == u'\''; };
    while (start < end && isQuote(text.at(start))) {
        ++start;
    }
    while (end > start && isQuote(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

} // namespace

Task<TranslationResult> AIService::generateOnMainActor(AttributedText text,
                                                       std::optional<QByteArray> annotationsData) {
    // Extracted once; the same extraction rebuilds the answer.
    const ExtractionResult extraction =
        SegmentExtractor::extract(text, annotationsData, MarkerStyle::squareBracket);
    AIInputs inputs{{QStringLiteral("text"), extraction.preparedText}};
    const AIResponse response = co_await generate(AIFeature::grammarFix, std::move(inputs));
    co_return AttributedStringReconstructor::reconstruct(response.text, extraction);
}

Task<AIResponse> AIService::rewriteOnMainActor(QString text, QString instruction) {
    AIInputs inputs{{QStringLiteral("text"), text}, {QStringLiteral("instruction"), instruction}};
    AIResponse response = co_await generate(AIFeature::custom, std::move(inputs));
    co_return response;
}

Task<QString> AIService::nameStyleOnMainActor(QStringList samples) {
    AIInputs inputs{{QStringLiteral("samples"), styleSamplesInput(samples)}};
    const AIResponse response = co_await generate(AIFeature::nameStyle, std::move(inputs));
    co_return cleanStyleName(response.text);
}

Task<AIResponse> AIService::translateOnMainActor(QString text, QString targetLanguage) {
    AIInputs inputs{{QStringLiteral("input_text"), text},
                    {QStringLiteral("target_language"), targetLanguage}};
    AIResponse response = co_await generate(AIFeature::translate, std::move(inputs));
    co_return response;
}

Task<AIResponse> AIService::transcribeOnMainActor(QByteArray audio, QString styleInstructions) {
    const qsizetype instructionBytes = styleInstructions.toUtf8().size();
    QString kept = styleInstructions;
    if (instructionBytes > kStyleInstructionsByteCap) {
        kept = AIText::utf8Prefix(styleInstructions, kStyleInstructionsByteCap);
        Log::warning(kCategory,
                     QStringLiteral("transcribeWithStyle: style_instructions exceeded byte cap — "
                                    "truncating"),
                     {{QStringLiteral("originalBytes"), QString::number(instructionBytes)},
                      {QStringLiteral("cap"), QString::number(kStyleInstructionsByteCap)},
                      {QStringLiteral("keptBytes"), QString::number(kept.toUtf8().size())}});
    }

    QPointer<AIService> self(this);
    QByteArray upload = std::move(audio);
    if (m_normalizeAudio) {
        // A copy in this frame: the conversion may outlast the service.
        const AudioUploadNormalizer normalize = m_normalizeAudio;
        upload = co_await normalize(std::move(upload));
    }
    if (!self) {
        throw AIError::cancelled();
    }
    // Labelled by what is actually sent: a failed conversion sends the recording as it was.
    const QString mimeType = audioMimeType(upload);
    if (mimeType == QStringLiteral("application/octet-stream")) {
        Log::warning(kCategory, QStringLiteral("transcribeWithStyle: audio format not recognised"),
                     {{QStringLiteral("bytes"), QString::number(upload.size())}});
    }
    AIInputs inputs{{QStringLiteral("audio_mime_type"), mimeType},
                    {QStringLiteral("audio_contents"), QString::fromLatin1(upload.toBase64())},
                    {QStringLiteral("style_instructions"), kept}};
    AIResponse response =
        co_await self->generate(AIFeature::transcribeWithStyle, std::move(inputs));
    co_return response;
}

QString AIService::styleSamplesInput(const QStringList& samples) {
    QStringList blocks;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        blocks.append(QStringLiteral("EXAMPLE %1:\n").arg(i + 1) + samples.at(i));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

QString AIService::cleanStyleName(const QString& answer) {
    QString text = answer.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    if (text.startsWith(u'{') || text.startsWith(u'[')) {
        if (const std::optional<QString> name = nameInJson(text)) {
            text = *name;
        }
    }
    text = trimQuotes(text.trimmed()).trimmed();
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    text = text.split(blanks, Qt::SkipEmptyParts).join(u' ');
    return AIText::leftCharacters(text, kStyleNameLength);
}

} // namespace penwick
