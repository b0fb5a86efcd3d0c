#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

class QTextDocument;

namespace penwick {
class AttributedText;
}

// Emoji shortcodes: a name between two colons (":smile:") that stands for an emoji. The table is
// generated at build time from the common shortcode list and built once on first use; after that
// it is read from any thread without locks.

namespace penwick {

// Every known name (without colons) with its emoji text.
const QHash<QString, QString>& emojiShortcodes();
// ":([a-zA-Z0-9_\-+]{1,64}):", compiled once; group 1 is the name.
const QRegularExpression& emojiShortcodeRegex();

std::optional<QString> emojiForShortcode(QStringView name);

// Plain text with every known shortcode replaced. After a colon pair that holds no known name the
// scan resumes at the closing colon, so ":foo:smile:" gives ":foo" and the smile emoji.
QString replacingEmojiShortcodes(const QString& text);

// One replacement in rich text: the characters [start, start + length) become `emoji`.
struct EmojiReplacement {
    qsizetype start = 0;
    qsizetype length = 0;
    QString emoji;
};

// The replacements for rich text, last first, so applying them in order never moves a range still
// to be applied. Matches do not overlap: after a match, known or not, the search continues behind
// its closing colon, so ":foo:smile:" is left alone here.
std::vector<EmojiReplacement> richTextEmojiReplacements(const QString& text);

// Replaces known shortcodes in a rich-text document in place; each emoji takes the character
// format of the first character it replaces.
void replaceEmojiShortcodes(QTextDocument& document);
void replaceEmojiShortcodes(AttributedText& text);

} // namespace penwick
