#include "ai/AIError.h"

#include "platform/ai/TemplateModel.h"

#include <QLocale>

#include <cmath>

namespace penwick {

namespace {

const QString kDomain = QStringLiteral("com.vantu.penwick.ai");

// Whole seconds, the fraction dropped; a value that is not finite (never produced by the
// service) reads as 0 rather than as undefined behaviour.
qint64 wholeSeconds(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) {
        return 0;
    }
    return static_cast<qint64>(std::trunc(value));
}

QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out + u'"';
}

// The shortest form that reads back as the same number, always with a fraction ("2.0").
QString decimal(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

AIError::AIError(Kind kind, QString message, QString failureMessage, double retryAfter)
    : Error(kDomain, static_cast<int>(kind) + 1, std::move(message)), m_kind(kind),
      m_failureMessage(std::move(failureMessage)), m_retryAfter(retryAfter) {}

AIError AIError::generationFailed(QString message) {
    return AIError(Kind::generationFailed, QStringLiteral("AI generation failed: ") + message,
                   message);
}

AIError AIError::rateLimited(double retryAfter) {
    return AIError(
        Kind::rateLimited,
        QStringLiteral("Too many requests. Please wait %1 seconds.").arg(wholeSeconds(retryAfter)),
        {}, retryAfter);
}

AIError AIError::featureDisabled() {
    return AIError(Kind::featureDisabled, QStringLiteral("AI features are currently disabled."));
}

AIError AIError::consentRequired() {
    return AIError(Kind::consentRequired,
                   QStringLiteral("AI consent is required before using AI features."));
}

AIError AIError::emptyInput() {
    return AIError(Kind::emptyInput, QStringLiteral("Please provide text for the AI to process."));
}

AIError AIError::noSelection() {
    return AIError(Kind::noSelection, QStringLiteral("Please select text in the editor first."));
}

AIError AIError::cancelled() {
    return AIError(Kind::cancelled, QStringLiteral("AI generation was cancelled."));
}

AIError AIError::styleUnavailable() {
    return AIError(Kind::styleUnavailable,
                   QStringLiteral("This style is temporarily unavailable. Please try a different "
                                  "style or try again later."));
}

AIError AIError::timedOut() {
    return AIError(Kind::timedOut, QStringLiteral("The request took too long. Please try again."));
}

AIError AIError::notConfigured() {
    return AIError(Kind::notConfigured, TemplateModelError::notConfiguredMessage());
}

QString AIError::caseDescription() const {
    switch (m_kind) {
    case Kind::generationFailed:
        return QStringLiteral("generationFailed(") + quoted(m_failureMessage) + u')';
    case Kind::rateLimited:
        return QStringLiteral("rateLimited(retryAfter: ") + decimal(m_retryAfter) + u')';
    case Kind::featureDisabled:
        return QStringLiteral("featureDisabled");
    case Kind::consentRequired:
        return QStringLiteral("consentRequired");
    case Kind::emptyInput:
        return QStringLiteral("emptyInput");
    case Kind::noSelection:
        return QStringLiteral("noSelection");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::styleUnavailable:
        return QStringLiteral("styleUnavailable");
    case Kind::timedOut:
        return QStringLiteral("timedOut");
    case Kind::notConfigured:
        return QStringLiteral("notConfigured");
    }
    return {};
}

} // namespace penwick
