#pragma once

#include "ai/DraftReplyState.h"
#include "ai/ReplyCandidates.h"
#include "foundation/CancellationToken.h"
#include "foundation/Task.h"
#include "platform/text/AttributedText.h"
#include "settings/Preferences.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AnalyticsService;
class ReplyModeComposer;
class Scheduler;

// The road of Reply to This from the captured customer message to finished drafts: checks the
// text, recognises its language, retrieves reply candidates from the user's templates, asks the
// composer for a draft in the customer's language and, when asked, in a second language, collects
// the name placeholders ("[[Name]]") the drafts hold, and publishes everything on the tool's
// state. It does no AI or embedding work itself: retrieval is the function it is given, and
// drafting is the composer's.
//
// One processor serves one request, on the main thread. The caller keeps the run's task and
// cancels it (through the token) when the user starts another request or leaves the tool; a
// cancelled run leaves the state as it was. Log lines carry lengths, counts and languages, never
// the customer's text or the drafts.
class DraftReplyProcessor {
public:
    // Candidates for the trimmed customer message.
    using Retrieve = std::function<Task<ReplyCandidates>(QString)>;
    // The dominant language of a text, none when it cannot tell.
    using DetectLanguage = std::function<std::optional<QString>(const QString&)>;

    struct Collaborators {
        Retrieve retrieve;
        std::shared_ptr<ReplyModeComposer> composer;
        DetectLanguage detectLanguage;
        // Measures the run's duration.
        Scheduler& clock;
        // Events are sent only when set.
        QPointer<AnalyticsService> analytics = nullptr;
    };

    static inline const QString kEmptyMessage =
        QStringLiteral("There's no text to reply to. Select a customer message first.");
    static inline const QString kGenericFailure =
        QStringLiteral("Couldn't draft a reply. Please try again.");
    // Longest placeholder name, in user-perceived characters.
    static constexpr int kMaxPlaceholderLength = 80;

    explicit DraftReplyProcessor(Collaborators collaborators);

    // Never throws; every outcome goes to `state`, the log and analytics. The state is held
    // weakly: a run whose state is gone stops.
    Task<> run(QString text, DraftReplyLanguageMode mode, QString secondLanguageCode,
               DraftReplyState* state, CancellationToken token = {});

    // The placeholder names of the drafts, trimmed, each once, in order of first appearance;
    // empty names and names over 80 characters are left out.
    static QStringList extractPlaceholders(const QList<AttributedText>& drafts);
    // The draft with every placeholder whose trimmed name has a non-blank value replaced by the
    // value as typed, with the attributes found at the placeholder's first bracket.
    static AttributedText fillPlaceholders(const AttributedText& draft,
                                           const QMap<QString, QString>& values);
    // The code's primary subtag in lower case ("PT-br" → "pt").
    static QString normalizedLanguageCode(const QString& code);
    // What the screen shows for a failure.
    static QString userMessage(const std::exception& error);
    // The error as analytics names its type: an AIError's case ("timedOut",
    // "generationFailed(\"…\")"), else the error's class name.
    static QString errorType(const std::exception& error);

private:
    Collaborators m_collaborators;
};

QString rawValue(DraftReplyLanguageMode mode);

} // namespace penwick
