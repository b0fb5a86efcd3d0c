#pragma once

#include "translation/MarkerText.h"
#include "translation/TranslationPreferences.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace penwick {

// Rewrites links so they point at the target language's version of a page, by the user's rules:
// for a link whose host equals a rule's domain (ignoring case; no subdomains), the first path
// segment that is another of the rule's locales becomes the target language's locale. Links are
// found in plain text (http, https and "www." addresses) and in the runs of an extraction. With
// no rules nothing changes. Stateless and thread-safe.
class URLLocalizer {
public:
    URLLocalizer() = delete;

    static QString localizeLinks(const QString& text, const QString& targetLanguage,
                                 const QList<URLLocalizationRule>& rules);
    static QMap<qint64, InlineFormatRun> localizeLinks(const QMap<qint64, InlineFormatRun>& runs,
                                                       const QString& targetLanguage,
                                                       const QList<URLLocalizationRule>& rules);
    // The rewritten link text, or none when no rule applies.
    static std::optional<QString> localizedURLString(const QString& link, const QUrl& url,
                                                     const QString& targetLanguage,
                                                     const QList<URLLocalizationRule>& rules);

    struct DetectedLink {
        qsizetype start = 0;
        qsizetype length = 0;
        QUrl url;
    };
    // The links of a plain text, front to back. Trailing punctuation is not part of a link, and a
    // link ends at a space, a quote or an angle or square bracket (markers stay outside it).
    static QList<DetectedLink> detectLinks(const QString& text);
};

} // namespace penwick
