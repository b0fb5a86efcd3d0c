#include "settings/EmojiShortcodes.h"

#include "platform/text/AttributedText.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

namespace penwick {

namespace {

struct ShortcodeRow {
    const char* name;
    const char* emoji;
};

constexpr ShortcodeRow kRows[] = {
#include "settings/EmojiShortcodeTable.inc"
};

bool isShortcodeCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'+';
}

bool isShortcodeCandidate(QStringView name) {
    if (name.isEmpty() || name.size() > 64) {
        return false;
    }
    for (QChar c : name) {
        if (!isShortcodeCharacter(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

const QHash<QString, QString>& emojiShortcodes() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> out;
        out.reserve(static_cast<qsizetype>(std::size(kRows)));
        for (const ShortcodeRow& row : kRows) {
            out.insert(QString::fromLatin1(row.name), QString::fromUtf8(row.emoji));
        }
        return out;
    }();
    return table;
}

const QRegularExpression& emojiShortcodeRegex() {
    static const QRegularExpression regex(QStringLiteral(":([a-zA-Z0-9_\\-+]{1,64}):"));
    return regex;
}

std::optional<QString> emojiForShortcode(QStringView name) {
    const auto& table = emojiShortcodes();
    const auto it = table.constFind(name.toString());
    if (it == table.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

QString replacingEmojiShortcodes(const QString& text) {
    if (!text.contains(u':')) {
        return text;
    }
    const auto& table = emojiShortcodes();
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = text.indexOf(u':', pos);
        if (open < 0) {
            result.append(QStringView(text).mid(pos));
            break;
        }
        result.append(QStringView(text).mid(pos, open - pos));
        if (open + 1 >= text.size()) {
            result.append(u':');
            break;
        }
        const qsizetype close = text.indexOf(u':', open + 1);
        if (close < 0) {
            result.append(QStringView(text).mid(open));
            break;
        }
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        const auto it =
            isShortcodeCandidate(name) ? table.constFind(name.toString()) : table.constEnd();
        if (it != table.constEnd()) {
            result.append(*it);
            pos = close + 1;
        } else {
            result.append(u':');
            pos = open + 1;
        }
    }
    return result;
}

std::vector<EmojiReplacement> richTextEmojiReplacements(const QString& text) {
    std::vector<EmojiReplacement> out;
    if (!text.contains(u':') || !emojiShortcodeRegex().isValid()) {
        return out;
    }
    const auto& table = emojiShortcodes();
    auto matches = emojiShortcodeRegex().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const auto it = table.constFind(match.captured(1));
        if (it != table.constEnd()) {
            out.push_back({match.capturedStart(0), match.capturedLength(0), *it});
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

void replaceEmojiShortcodes(QTextDocument& document) {
    const QString text = document.toPlainText();
    const auto replacements = richTextEmojiReplacements(text);
    if (replacements.empty()) {
        return;
    }
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const EmojiReplacement& r : replacements) {
        // The format at position p + 1 is the format of the character at p.
        cursor.setPosition(static_cast<int>(r.start + 1));
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(static_cast<int>(r.start));
        cursor.setPosition(static_cast<int>(r.start + r.length), QTextCursor::KeepAnchor);
        cursor.insertText(r.emoji, format);
    }
    cursor.endEditBlock();
}

void replaceEmojiShortcodes(AttributedText& text) {
    // AttributedText::replace gives new characters the attributes of the first replaced one.
    for (const EmojiReplacement& r : richTextEmojiReplacements(text.string())) {
        text.replace(TextRange{r.start, r.length}, r.emoji);
    }
}

} // namespace penwick
