#pragma once

#include "platform/text/AttributedText.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace penwick::SlackDeltaConverter {

// Reads the rich-text delta the Slack client puts on the clipboard as "slack/texty": a JSON
// object whose "ops" array inserts text or embedded objects (users, channels, emoji) with
// inline attributes, and whose line-ending operations carry block attributes (header, list,
// code-block, blockquote). The result is in the editor's own form (structure attributes, list
// markers as text with list level and type) and its first character carries
// "penwick.preAnnotated", so the paste chain does not interpret it again.
//
// Stateless and safe to call from any thread. Never throws; a malformed document gives nothing
// and one debug line naming the stage.

// Longest document read, in characters (UTF-16 units), and most operations.
inline constexpr qsizetype MaxJsonLength = 512000;
inline constexpr qsizetype MaxOperations = 5000;

std::optional<AttributedText> convert(const QString& json);

enum class BlockKind { heading, taskList, codeBlock, blockQuote, orderedList, bulletList };

struct BlockAttribute {
    BlockKind kind = BlockKind::heading;
    int level = 0;        // headings: 1-3
    bool checked = false; // task items
    int indent = 0;       // list kinds: 0-8; 0 for the others
    friend bool operator==(const BlockAttribute&, const BlockAttribute&) = default;

    bool isList() const {
        return kind == BlockKind::taskList || kind == BlockKind::orderedList ||
               kind == BlockKind::bulletList;
    }
};

// The operation's text with the base attributes and its inline attributes applied, after
// emoji shortcodes were replaced.
AttributedText makeRun(const QString& text, const std::optional<QJsonObject>& attributes);

// Appends the text an embedded object stands for ("@U1", "#C1", an emoji or ":name:").
void appendEmbed(const QJsonObject& embed, const std::optional<QJsonObject>& attributes,
                 AttributedText& line);

std::optional<BlockAttribute> parseBlockAttribute(const std::optional<QJsonObject>& attributes);

// The last number used per list level within one conversion.
using OrderedCounters = QHash<int, qint64>;

// Applies the pending block attributes to `line` (one line of output, without its line feed)
// and empties the list. Nothing happens to an empty line.
void applyPendingBlocks(QList<BlockAttribute>& pending, AttributedText& line,
                        OrderedCounters& counters);

} // namespace penwick::SlackDeltaConverter
