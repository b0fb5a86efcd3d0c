#include "editor/core/LinkSafety.h"

#include "logging/Log.h"
#include "platform/text/TextAttributes.h"
#include "platform/text/TextStorage.h"

#include <QUrl>

namespace penwick {

const QStringList& allowedLinkSchemes() {
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("mailto")};
    return schemes;
}

QString linkScheme(const QVariant& value) {
    QUrl url;
    if (value.metaType() == QMetaType::fromType<QUrl>())
        url = value.toUrl();
    else if (value.metaType() == QMetaType::fromType<QString>())
        url = QUrl(value.toString(), QUrl::StrictMode);
    const QString scheme = url.isValid() ? url.scheme().toLower() : QString();
    return scheme.isEmpty() ? QStringLiteral("unknown") : scheme;
}

bool isAllowedLink(const QVariant& value) {
    return allowedLinkSchemes().contains(linkScheme(value));
}

StrippedLinks stripDisallowedLinks(TextStorage& storage, TextRange range) {
    StrippedLinks stripped;
    if (range.isEmpty() || range.location < 0 || range.end() > storage.length())
        return stripped;
    QList<TextRange> noted;
    storage.enumerateAttribute(TextKey::Link, range, [&](const QVariant& value, TextRange run) {
        if (value.isValid() && !isAllowedLink(value)) {
            noted.append(run);
            stripped.schemes.append(linkScheme(value));
        }
        return true;
    });
    if (noted.isEmpty())
        return stripped;
    TextEditingScope batch(storage);
    for (auto it = noted.crbegin(); it != noted.crend(); ++it)
        storage.removeAttribute(TextKey::Link, *it);
    stripped.count = int(noted.size());
    return stripped;
}

StrippedLinks stripDisallowedLinksOnLoad(TextStorage& storage) {
    const StrippedLinks stripped = stripDisallowedLinks(storage, {0, storage.length()});
    if (stripped.count > 0) {
        Log::warning(Log::Category::editor, QStringLiteral("Stripped non-allowed links on load"),
                     {{QStringLiteral("count"), QString::number(stripped.count)},
                      {QStringLiteral("schemes"), stripped.schemes.join(QStringLiteral(", "))}});
    }
    return stripped;
}

} // namespace penwick
