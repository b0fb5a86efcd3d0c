#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace penwick {

class Style;

// What a style's card shows: name, sample count, the style's first channel as its collection
// with an emoji, the channel's brand icon (or the web host when it has none), the accent colour,
// the seed of the card's background pattern and a stable slug. Computed from the style each time
// a card is built; holds nothing of the style. Main thread (it reads stored records).
struct StyleCardDisplay {
    QString name;
    qint64 sampleCount = 0;
    QString collectionName;
    QString collectionEmoji;
    std::optional<QString> brandIconAsset;
    std::optional<QString> brandHost;
    QColor accentColor;
    QString accentHex;
    quint64 seed = 0;
    QString stableIdentifierSlug;

    // The colour key of a style without channels.
    static constexpr const char* GeneralColorKey = "com.penwick.general";

    explicit StyleCardDisplay(const Style& style);

    // The emoji of a channel display name (exact, case-sensitive match), "✨" otherwise.
    static QString collectionEmojiFor(const std::optional<QString>& displayName);

    friend bool operator==(const StyleCardDisplay&, const StyleCardDisplay&) = default;
};

} // namespace penwick
