#include "ai/DraftReplyProcessor.h"
#include "foundation/Graphemes.h"

#include "ai/AIError.h"
#include "ai/ReplyModeComposer.h"
#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace penwick {

namespace {

const Log::Category kAi = Log::Category::ai;

// Two opening brackets, a name without brackets, two closing brackets.
const QRegularExpression& placeholderExpression() {
    static const QRegularExpression expression(QStringLiteral("\\[\\[([^\\[\\]]+)\\]\\]"));
    return expression;
}

// "SPANISH" → "Spanish", "NORWEGIAN BOKMAL" → "Norwegian Bokmal".
QString capitalizedWords(const QString& name) {
    QStringList words = name.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (!word.isEmpty()) {
            word = word.left(1).toUpper() + word.mid(1).toLower();
        }
    }
    return words.join(QLatin1Char(' '));
}

qint64 millisecondsSince(Scheduler& clock, MonoTime start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
}

struct Composition {
    QList<DraftReplyDraft> drafts;
    QString modeTag;
};

} // namespace

QString rawValue(DraftReplyLanguageMode mode) {
    return mode == DraftReplyLanguageMode::customerOnly ? QStringLiteral("customerOnly")
                                                        : QStringLiteral("customerPlusSecond");
}

DraftReplyProcessor::DraftReplyProcessor(Collaborators collaborators)
    : m_collaborators(std::move(collaborators)) {}

QString DraftReplyProcessor::normalizedLanguageCode(const QString& code) {
    const QString lower = code.trimmed().toLower();
    const QStringList pieces = lower.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? lower : pieces.first();
}

QString DraftReplyProcessor::userMessage(const std::exception& error) {
    if (const auto* ai = dynamic_cast<const AIError*>(&error)) {
        const QString message = ai->userMessage();
        if (!message.isEmpty()) {
            return message;
        }
    }
    return kGenericFailure;
}

QString DraftReplyProcessor::errorType(const std::exception& error) {
    if (const auto* ai = dynamic_cast<const AIError*>(&error)) {
        return ai->caseDescription();
    }
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope >= 0 ? name.mid(scope + 2) : name;
}

QStringList DraftReplyProcessor::extractPlaceholders(const QList<AttributedText>& drafts) {
    QStringList names;
    QSet<QString> seen;
    for (const AttributedText& draft : drafts) {
        auto matches = placeholderExpression().globalMatch(draft.string());
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1).trimmed();
            if (name.isEmpty() || graphemeCount(name) > kMaxPlaceholderLength) {
                continue;
            }
            if (!seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
    }
    return names;
}

AttributedText DraftReplyProcessor::fillPlaceholders(const AttributedText& draft,
                                                     const QMap<QString, QString>& values) {
    if (values.isEmpty()) {
        return draft;
    }
    AttributedText filled = draft;
    QList<QRegularExpressionMatch> matches;
    auto found = placeholderExpression().globalMatch(filled.string());
    while (found.hasNext()) {
        matches.append(found.next());
    }
    // Last to first, so a replacement never moves the matches still to do.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        const auto entry = values.constFind(it->captured(1).trimmed());
        if (entry == values.cend() || entry->trimmed().isEmpty()) {
            continue;
        }
        const TextRange range{it->capturedStart(0), it->capturedLength(0)};
        if (range.location + range.length > filled.length()) {
            continue;
        }
        filled.replace(range, AttributedText(*entry, filled.attributesAt(range.location)));
    }
    return filled;
}

Task<> DraftReplyProcessor::run(QString text, DraftReplyLanguageMode mode,
                                QString secondLanguageCode, DraftReplyState* target,
                                CancellationToken token) {
    const QPointer<DraftReplyState> state(target);
    const Collaborators c = m_collaborators; // the processor may go while the run is suspended
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (state) {
            state->setStatus(DraftReplyStatus::failed(kEmptyMessage, false));
        }
        if (c.analytics) {
            c.analytics->track(analytics::draftReplyFailed{QStringLiteral("input"),
                                                           QStringLiteral("empty_message"), 0});
        }
        co_return;
    }
    const QString customerLanguage = (c.detectLanguage ? c.detectLanguage(trimmed) : std::nullopt)
                                         .value_or(QStringLiteral("en"));
    const MonoTime started = c.clock.now();
    const qint64 messageLength = graphemeCount(trimmed);
    if (c.analytics) {
        c.analytics->track(analytics::draftReplyStarted{messageLength, customerLanguage,
                                                        QStringLiteral("draftReply")});
    }
    Log::info(kAi, QStringLiteral("DraftReply pipeline started"),
              {{QStringLiteral("chars"), QString::number(messageLength)},
               {QStringLiteral("lang"), customerLanguage},
               {QStringLiteral("mode"), rawValue(mode)}});

    QString stage = QStringLiteral("retrieval");
    try {
        token.throwIfCancelled();
        if (!state) {
            co_return;
        }
        state->reset();
        const ReplyCandidates retrieved = co_await c.retrieve(trimmed);
        token.throwIfCancelled();
        if (!state) {
            co_return;
        }
        state->setComposing();
        stage = QStringLiteral("composition");

        // Which languages to ask for.
        const QString second = normalizedLanguageCode(secondLanguageCode);
        bool collapsed = false;
        std::optional<QString> secondLanguage;
        if (mode == DraftReplyLanguageMode::customerPlusSecond) {
            if (second.isEmpty() || second == normalizedLanguageCode(customerLanguage)) {
                collapsed = true;
                Log::info(kAi,
                          QStringLiteral("DraftReply dual mode collapsed — second language "
                                         "matches customer language"),
                          {{QStringLiteral("lang"), customerLanguage}});
            } else {
                secondLanguage = second;
            }
        }
        const QList<ReplyModeComposer::Draft> replies = co_await c.composer->composeDraftReply(
            trimmed, retrieved.candidates, customerLanguage, secondLanguage);
        token.throwIfCancelled();
        if (!state) {
            co_return;
        }
        if (replies.isEmpty()) {
            throw AIError::generationFailed(QStringLiteral("draftReply returned no reply"));
        }
        QList<DraftReplyDraft> drafts;
        QList<AttributedText> texts;
        for (const ReplyModeComposer::Draft& reply : replies) {
            drafts.append(
                {reply.languageCode,
                 capitalizedWords(ReplyModeComposer::promptLanguageName(reply.languageCode)),
                 reply.text});
            texts.append(reply.text);
        }
        QString modeTag = QStringLiteral("customer_only");
        if (mode == DraftReplyLanguageMode::customerPlusSecond) {
            if (collapsed) {
                modeTag = QStringLiteral("customer_only_collapsed");
            } else if (replies.size() > 1) {
                modeTag = QStringLiteral("customer_plus_second");
            } else {
                modeTag = QStringLiteral("customer_plus_second_partial");
                Log::error(kAi, QStringLiteral("DraftReply: model returned only one version when "
                                               "a second language was requested"));
            }
        }

        const QStringList placeholders = extractPlaceholders(texts);
        const qint64 replyLength = graphemeCount(drafts.first().raw.string());
        const qsizetype draftCount = drafts.size();
        state->setReady(std::move(drafts), placeholders,
                        modeTag == QStringLiteral("customer_plus_second_partial"));
        if (c.analytics) {
            c.analytics->track(analytics::draftReplyCompleted{
                millisecondsSince(c.clock, started), messageLength, replyLength,
                qint64(retrieved.candidates.size()), !retrieved.candidates.isEmpty(),
                customerLanguage, qint64(placeholders.size()), modeTag});
        }
        Log::info(kAi, QStringLiteral("DraftReply pipeline completed"),
                  {{QStringLiteral("drafts"), QString::number(draftCount)},
                   {QStringLiteral("placeholders"), QString::number(placeholders.size())},
                   {QStringLiteral("candidates"), QString::number(retrieved.candidates.size())}});
        co_return;
    } catch (const CancelledError&) {
        Log::info(kAi, QStringLiteral("DraftReply pipeline cancelled mid-flow"));
        co_return;
    } catch (const std::exception& error) {
        const auto* ai = dynamic_cast<const AIError*>(&error);
        if (ai && ai->kind() == AIError::Kind::cancelled) {
            Log::info(kAi, QStringLiteral("DraftReply pipeline cancelled via AIError"));
            co_return;
        }
        if (c.analytics) {
            c.analytics->track(analytics::draftReplyFailed{stage, errorType(error),
                                                           millisecondsSince(c.clock, started)});
        }
        const QString description = ai ? ai->caseDescription()
                                       : (dynamic_cast<const Error*>(&error)
                                              ? static_cast<const Error&>(error).userMessage()
                                              : QString::fromUtf8(error.what()));
        Log::error(kAi, QStringLiteral("DraftReply pipeline failed"), LogError(error),
                   {{QStringLiteral("error"), description}});
        if (state) {
            state->setStatus(DraftReplyStatus::failed(userMessage(error), true));
        }
    }
}

} // namespace penwick
