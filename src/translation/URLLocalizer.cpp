#include "translation/URLLocalizer.h"

#include "platform/translation/TranslationEngine.h"

#include <QRegularExpression>

namespace penwick {

QList<URLLocalizer::DetectedLink> URLLocalizer::detectLinks(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\w@.])(?:https?://|www\\.)[^\\s<>\"\\[\\]]+"),
        QRegularExpression::CaseInsensitiveOption);
    QList<DetectedLink> out;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        qsizetype length = m.capturedLength(0);
        const qsizetype start = m.capturedStart(0);
        // Closing punctuation belongs to the sentence, and a ")" only when it opens nowhere.
        while (length > 0) {
            const QChar last = text.at(start + length - 1);
            if (QStringView(u".,;:!?'").contains(last)) {
                --length;
            } else if (last == u')' && QStringView(text).mid(start, length).count(u'(') <
                                           QStringView(text).mid(start, length).count(u')')) {
                --length;
            } else {
                break;
            }
        }
        const QString written = text.mid(start, length);
        const bool hasScheme = written.startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
        const QUrl url(hasScheme ? written : QStringLiteral("http://") + written,
                       QUrl::TolerantMode);
        if (url.isValid() && !url.host().isEmpty()) {
            out.append({start, length, url});
        }
    }
    return out;
}

std::optional<QString> URLLocalizer::localizedURLString(const QString& link, const QUrl& url,
                                                        const QString& targetLanguage,
                                                        const QList<URLLocalizationRule>& rules) {
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty() || rules.isEmpty()) {
        return std::nullopt;
    }
    const QString base = baseLanguage(targetLanguage);
    for (const URLLocalizationRule& stored : rules) {
        // A stored rule is used only as far as it is valid, whoever wrote it.
        const std::optional<URLLocalizationRule> usable = URLLocalizationRule::validated(stored);
        if (!usable) {
            continue;
        }
        const URLLocalizationRule& rule = *usable;
        if (rule.domainPattern != QString::fromLatin1(QUrl::toAce(host)).toLower()) {
            continue;
        }
        std::optional<QString> target;
        for (const LocaleMapping& m : rule.localeMappings) {
            if (m.languageId == targetLanguage) {
                target = m.locale;
                break;
            }
        }
        if (!target) {
            for (const LocaleMapping& m : rule.localeMappings) {
                if (m.languageId == base) {
                    target = m.locale;
                    break;
                }
            }
        }
        if (!target) {
            continue;
        }
        QStringList alternatives;
        for (const LocaleMapping& m : rule.localeMappings) {
            if (m.locale != *target && !alternatives.contains(m.locale)) {
                alternatives.append(m.locale);
            }
        }
        qsizetype bestStart = -1;
        qsizetype bestLength = 0;
        for (const QString& alternative : alternatives) {
            const QRegularExpression segment(QStringLiteral("(?<=/)") +
                                             QRegularExpression::escape(alternative) +
                                             QStringLiteral("(?=/|\\?|#|$)"));
            if (!segment.isValid()) {
                continue;
            }
            const auto m = segment.match(link);
            if (m.hasMatch() && (bestStart < 0 || m.capturedStart(0) < bestStart)) {
                bestStart = m.capturedStart(0);
                bestLength = m.capturedLength(0);
            }
        }
        if (bestStart < 0) {
            continue;
        }
        QString out = link;
        out.replace(bestStart, bestLength, *target);
        return out;
    }
    return std::nullopt;
}

QString URLLocalizer::localizeLinks(const QString& text, const QString& targetLanguage,
                                    const QList<URLLocalizationRule>& rules) {
    if (rules.isEmpty() || text.isEmpty()) {
        return text;
    }
    QString out = text;
    const QList<DetectedLink> links = detectLinks(text);
    for (auto it = links.crbegin(); it != links.crend(); ++it) {
        const QString written = text.mid(it->start, it->length);
        if (const auto rewritten = localizedURLString(written, it->url, targetLanguage, rules)) {
            out.replace(it->start, it->length, *rewritten);
        }
    }
    return out;
}

QMap<qint64, InlineFormatRun> URLLocalizer::localizeLinks(const QMap<qint64, InlineFormatRun>& runs,
                                                          const QString& targetLanguage,
                                                          const QList<URLLocalizationRule>& rules) {
    if (rules.isEmpty()) {
        return runs;
    }
    QMap<qint64, InlineFormatRun> out = runs;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (!it->link) {
            continue;
        }
        const auto rewritten =
            localizedURLString(it->link->toString(), *it->link, targetLanguage, rules);
        if (!rewritten) {
            continue;
        }
        const QUrl url(*rewritten, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) {
            it->link = url;
        }
    }
    return out;
}

} // namespace penwick
