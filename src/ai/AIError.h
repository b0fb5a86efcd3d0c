#pragma once

#include "foundation/Error.h"

#include <QString>

namespace penwick {

// The one error type of the AI road. Every case carries the sentence the screens show unchanged
// (userMessage()).
class AIError : public Error {
public:
    enum class Kind {
        generationFailed,
        rateLimited,
        featureDisabled,
        consentRequired,
        emptyInput,
        noSelection,
        cancelled,
        styleUnavailable,
        timedOut,
        // No AI backend is configured; nothing was sent anywhere.
        notConfigured,
    };

    // "AI generation failed: " followed by `message`.
    static AIError generationFailed(QString message);
    // "Too many requests. Please wait N seconds." with N the whole seconds of `retryAfter`.
    static AIError rateLimited(double retryAfter);
    static AIError featureDisabled();
    static AIError consentRequired();
    static AIError emptyInput();
    static AIError noSelection();
    static AIError cancelled();
    static AIError styleUnavailable();
    static AIError timedOut();
    static AIError notConfigured();

    Kind kind() const { return m_kind; }
    // The payload of generationFailed; empty for the other cases.
    const QString& failureMessage() const { return m_failureMessage; }
    // The payload of rateLimited, in seconds; 0 for the other cases.
    double retryAfter() const { return m_retryAfter; }

    // The case and its payload as code would write it: `timedOut`, `generationFailed("...")`,
    // `rateLimited(retryAfter: 1.5)`. Analytics and logs use it as the error's type.
    QString caseDescription() const;

    friend bool operator==(const AIError& a, const AIError& b) {
        return a.m_kind == b.m_kind && a.m_failureMessage == b.m_failureMessage &&
               a.m_retryAfter == b.m_retryAfter;
    }

private:
    AIError(Kind kind, QString message, QString failureMessage = {}, double retryAfter = 0);

    Kind m_kind;
    QString m_failureMessage;
    double m_retryAfter = 0;
};

} // namespace penwick
