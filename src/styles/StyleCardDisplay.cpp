#include "styles/StyleCardDisplay.h"

#include "model/Style.h"
#include "model/StyleChannelConnection.h"
#include "palette/ThemeColors.h"
#include "settings/TextUtilities.h"

#include <QHash>

namespace penwick {

namespace {

const QHash<QString, QString>& channelEmojiTable() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("Slack"), QStringLiteral("\U0001F4AC")},
        {QStringLiteral("Email"), QStringLiteral("\U0001F4E7")},
        {QStringLiteral("LinkedIn"), QStringLiteral("\U0001F4BC")},
        {QStringLiteral("X"), QStringLiteral("\U0001D54F")},
        {QStringLiteral("Threads"), QStringLiteral("\U0001F9F5")},
        {QStringLiteral("Instagram"), QStringLiteral("\U0001F4F8")},
        {QStringLiteral("Zendesk"), QStringLiteral("\U0001F3AB")},
        {QStringLiteral("Intercom"), QStringLiteral("\U0001F7E6")},
    };
    return table;
}

} // namespace

QString StyleCardDisplay::collectionEmojiFor(const std::optional<QString>& displayName) {
    if (displayName) {
        const auto found = channelEmojiTable().constFind(*displayName);
        if (found != channelEmojiTable().constEnd()) {
            return *found;
        }
    }
    return QStringLiteral("\u2728");
}

StyleCardDisplay::StyleCardDisplay(const Style& style)
    : name(style.name()), sampleCount(qint64(style.samples().size())) {
    const auto connections = style.channelConnections();
    std::optional<QString> channel;
    std::optional<QString> displayName;
    QString colorKey = QString::fromLatin1(GeneralColorKey);
    if (connections.empty()) {
        collectionName = QStringLiteral("General");
    } else {
        const auto& first = connections.front();
        collectionName = first->channelDisplayName();
        displayName = collectionName;
        channel = first->channelIdentifier();
        colorKey = *channel;
    }
    collectionEmoji = collectionEmojiFor(displayName);
    brandIconAsset = ChannelIcon::assetName(channel);
    const QString webPrefix = QStringLiteral("web.");
    if (!brandIconAsset && channel && channel->startsWith(webPrefix) &&
        channel->size() > webPrefix.size()) {
        brandHost = channel->mid(webPrefix.size());
    }
    if (const auto stored = style.cardColorHex()) {
        accentHex = *stored;
        accentColor = colorFromHex(*stored);
    } else {
        const std::size_t index = styleAccentIndex(colorKey);
        accentHex = styleAccentHexes()[index];
        accentColor = styleAccentColors()[index];
    }
    if (const auto stored = style.cardSeed()) {
        seed = quint64(*stored);
    } else {
        // A hash of our own: Qt's string hash is seeded afresh at each launch, which would give
        // the card another pattern every time the program starts.
        quint64 hash = 5381;
        for (const char byte : name.toUtf8()) {
            hash = hash * 33 + quint64(static_cast<unsigned char>(byte));
        }
        seed = hash + quint64(style.createdAt().toMSecsSinceEpoch());
    }
    stableIdentifierSlug = style.uniqueKey();
}

} // namespace penwick
