#pragma once

#include "ai/AIFeature.h"
#include "ai/AIRequest.h"
#include "ai/AIResponse.h"
#include "ai/ReplyCandidates.h"
#include "foundation/Task.h"
#include "platform/text/AttributedText.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class Scheduler;
class SerialWorker;

// The last step of every reply drafted from the user's templates: builds the inputs of the
// draftReply, replyModeCompose and styledCompose prompt templates, runs the feature through the
// generator and turns the answer back into text, rich where the templates were.
//
// Every input value goes through the same brace rule (neutralizeBraces): no text the user or a
// customer wrote can open or close a template variable, whichever input carries it. Candidates
// (and style samples) go to the model as square-bracket marker text, prepared on a worker of the
// composer's own; the answer is rebuilt from the same extraction, so it carries their formatting.
//
// Keeps nothing between calls; several calls may run at once. Main thread only.
class ReplyModeComposer {
public:
    using Generator = std::function<Task<AIResponse>(AIFeature, AIInputs)>;

    // One drafted reply: the language code it was asked for and its text.
    struct Draft {
        QString languageCode;
        AttributedText text;
    };
    struct RichReply {
        // The model's answer, trimmed.
        QString rawReply;
        // The same answer rebuilt with the formatting of the templates and samples.
        AttributedText attributed;
    };

    // Rich bodies larger than this are not decoded; their plain body is used.
    static constexpr qsizetype kRichBodyCap = 5242880;
    static inline const QString kReplySeparator = QStringLiteral("===REPLY-2===");
    static inline const QString kStyleBreakMarker = QStringLiteral("===STYLE_BREAK===");

    // `home` is the thread the calls come from; the preparation runs on a worker of its own.
    ReplyModeComposer(Generator generator, Scheduler& home);
    ~ReplyModeComposer();
    ReplyModeComposer(const ReplyModeComposer&) = delete;
    ReplyModeComposer& operator=(const ReplyModeComposer&) = delete;

    // A reply to `customerMessage` in its language and, when `secondLanguageCode` is not blank,
    // in that one too: at most one draft per language, the customer's first, each labelled with
    // its trimmed code. Throws AIError::emptyInput for a blank message or language,
    // AIError::generationFailed for an answer with no text; the generator's errors unchanged.
    Task<QList<Draft>> composeDraftReply(QString customerMessage, QList<ReplyCandidate> candidates,
                                         QString languageCode,
                                         std::optional<QString> secondLanguageCode);

    // Reply mode of dictation: the transcript says what the reply should say; the templates and
    // the style samples say how. Throws as composeDraftReply.
    Task<RichReply> composeRichReply(QString transcript, QList<ReplyCandidate> candidates,
                                     QString languageCode, AttributedText styleSamples);

    // Styled mode of dictation: the transcript rewritten in the voice of the samples, as plain
    // text. Throws as composeDraftReply.
    Task<QString> styledCompose(QString transcript, AttributedText styleSamples);

    // --- The shared steps, public for their tests.

    // The English name of the code's primary language in capitals ("pt-BR" → "PORTUGUESE"),
    // the primary subtag in capitals when it has none, "" for a blank code.
    static QString promptLanguageName(const QString& code);
    // The text with no "{{" and no "}}" left: each is split by a space until none remains.
    static QString neutralizeBraces(QString text);
    // The candidate's rich body (the image-carrying package or RTF), or none: none set, over
    // the cap (logged), unreadable, or empty.
    static std::optional<AttributedText> decodedRichBody(const ReplyCandidate& candidate);
    // The candidates' rich (else plain) bodies joined by "\n---\n"; titles are left out.
    static AttributedText joinedCandidates(const QList<ReplyCandidate>& candidates);
    // The text with every "===STYLE_BREAK===" removed.
    static AttributedText removingStyleBreaks(const AttributedText& text);
    // The samples (when any), the style-break separator, then the joined candidates.
    static AttributedText replyModeSource(const AttributedText& styleSamples,
                                          const QList<ReplyCandidate>& candidates);
    struct SplitText {
        QString samples;
        QString templates;
    };
    // Divides prepared text at the first style-break marker; without samples, or when the
    // marker is missing (logged), all of it is templates.
    static SplitText splitPreparedText(const QString& prepared, bool hasStyles);

private:
    Generator m_generator;
    // Shared with the calls under way, so a call that outlives the composer still finds it.
    std::shared_ptr<SerialWorker> m_preparation;
};

} // namespace penwick
