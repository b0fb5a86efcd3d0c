#include "editor/interchange/SlackDeltaConverter.h"

#include "editor/core/EditorContext.h"
#include "editor/core/LinkSafety.h"
#include "editor/interchange/InterchangeLimits.h"
#include "editor/interchange/PasteBlockStyles.h"
#include "logging/Log.h"
#include "palette/ThemeColors.h"
#include "platform/text/TextLists.h"
#include "settings/EmojiShortcodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace penwick::SlackDeltaConverter {

namespace {

constexpr int MaxIndent = 8;
constexpr int MaxListLevel = 5;
constexpr double ListIndentStep = 28;

const TextAttributes& baseAttributes() {
    static const TextAttributes attributes = EditorContext::defaultTypingAttributes();
    return attributes;
}

void reject(const QString& message) {
    Log::debug(Log::Category::editor, message);
}

bool isTrue(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

std::optional<qint64> integerValue(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

TextAttributes runAttributes(const std::optional<QJsonObject>& attributes) {
    TextAttributes out = baseAttributes();
    if (!attributes)
        return out;
    const QJsonObject& a = *attributes;
    TextFont font = PasteBlockStyles::bodyFont();
    if (isTrue(a, QStringLiteral("code"))) {
        font = font.withMonospace(true);
    } else {
        font = font.withBold(isTrue(a, QStringLiteral("bold")))
                   .withItalic(isTrue(a, QStringLiteral("italic")));
    }
    out.insert(TextKey::Font, QVariant::fromValue(font));
    if (isTrue(a, QStringLiteral("underline")))
        out.insert(TextKey::UnderlineStyle, 1);
    if (isTrue(a, QStringLiteral("strike")))
        out.insert(TextKey::StrikethroughStyle, 1);
    if (const QJsonValue link = a.value(QStringLiteral("link")); link.isString()) {
        const QString target = link.toString();
        if (isAllowedLink(target))
            out.insert(TextKey::Link, QUrl(target, QUrl::StrictMode));
    }
    return out;
}

// Non-empty, at most 64 characters, only letters, numbers (any script), "_", "-" and "+".
bool isValidEmojiName(const QString& name) {
    if (name.isEmpty())
        return false;
    qsizetype characters = 0;
    for (const char32_t c : name.toUcs4()) {
        if (++characters > 64)
            return false;
        if (!QChar::isLetterOrNumber(c) && c != U'_' && c != U'-' && c != U'+')
            return false;
    }
    return true;
}

// The emoji for a valid name the table knows, ":name:" for a valid unknown one, else nothing.
QString emojiText(const QString& name) {
    if (!isValidEmojiName(name))
        return {};
    if (const auto emoji = emojiForShortcode(name))
        return *emoji;
    return u':' + name + u':';
}

QString trimColons(QString text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u':')
        ++begin;
    while (end > begin && text[end - 1] == u':')
        --end;
    return text.mid(begin, end - begin);
}

ParagraphStyle listParagraphStyle(int level) {
    ParagraphStyle style;
    style.headIndent = (level - 1) * ListIndentStep;
    style.firstLineHeadIndent = style.headIndent;
    style.minimumLineHeight = 22;
    style.maximumLineHeight = 22;
    style.lineSpacing = 0;
    style.paragraphSpacing = 8;
    return style;
}

// A line is at most one list item. The block attributes of a line can arrive twice, on its
// text and on its line feed; a later list entry replaces an earlier one (the line feed's is
// the line's own), and a repeated entry is kept once.
void addPending(QList<BlockAttribute>& pending, const BlockAttribute& entry) {
    if (entry.isList())
        pending.removeIf([](const BlockAttribute& e) { return e.isList(); });
    if (!pending.contains(entry))
        pending.append(entry);
}

// Deeper than any delta a client writes; checked before the parser recurses into it.
bool nestsTooDeeply(QStringView json) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QChar c = json[i];
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{' || c == u'[') {
            if (++depth > InterchangeLimits::maxNestingDepth)
                return true;
        } else if (c == u'}' || c == u']') {
            --depth;
        }
    }
    return false;
}

bool hasLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

AttributedText makeRun(const QString& text, const std::optional<QJsonObject>& attributes) {
    return AttributedText(replacingEmojiShortcodes(text), runAttributes(attributes));
}

void appendEmbed(const QJsonObject& embed, const std::optional<QJsonObject>& attributes,
                 AttributedText& line) {
    QString text;
    if (const QJsonValue user = embed.value(QStringLiteral("user")); user.isString()) {
        text = u'@' + user.toString();
    } else if (const QJsonValue channel = embed.value(QStringLiteral("channel"));
               channel.isString()) {
        text = u'#' + channel.toString();
    } else if (const QJsonValue emoji = embed.value(QStringLiteral("emoji")); emoji.isString()) {
        text = emojiText(emoji.toString());
    } else if (const QJsonValue slack = embed.value(QStringLiteral("slackemoji"));
               slack.isObject()) {
        if (const QJsonValue name = slack.toObject().value(QStringLiteral("text")); name.isString())
            text = emojiText(trimColons(name.toString()));
    }
    if (!text.isEmpty())
        line.append(text, runAttributes(attributes));
}

std::optional<BlockAttribute> parseBlockAttribute(const std::optional<QJsonObject>& attributes) {
    if (!attributes)
        return std::nullopt;
    const QJsonObject& a = *attributes;
    // A negative indent is read as the top level.
    const int indent = int(std::clamp<qint64>(
        integerValue(a.value(QStringLiteral("indent"))).value_or(0), 0, MaxIndent));

    if (const QJsonValue code = a.value(QStringLiteral("code-block"));
        code.isBool() || code.isString())
        return BlockAttribute{BlockKind::codeBlock};
    if (isTrue(a, QStringLiteral("blockquote")))
        return BlockAttribute{BlockKind::blockQuote};
    if (const auto level = integerValue(a.value(QStringLiteral("header")));
        level && *level >= 1 && *level <= 3)
        return BlockAttribute{BlockKind::heading, int(*level)};
    if (const QJsonValue list = a.value(QStringLiteral("list")); list.isString()) {
        const QString kind = list.toString();
        if (kind == u"ordered")
            return BlockAttribute{BlockKind::orderedList, 0, false, indent};
        if (kind == u"bullet")
            return BlockAttribute{BlockKind::bulletList, 0, false, indent};
        if (kind == u"unchecked")
            return BlockAttribute{BlockKind::taskList, 0, false, indent};
        if (kind == u"checked")
            return BlockAttribute{BlockKind::taskList, 0, true, indent};
    }
    return std::nullopt;
}

void applyPendingBlocks(QList<BlockAttribute>& pending, AttributedText& line,
                        OrderedCounters& counters) {
    const QList<BlockAttribute> entries = std::exchange(pending, {});
    if (line.isEmpty())
        return;
    for (const BlockAttribute& entry : entries) {
        switch (entry.kind) {
        case BlockKind::heading:
            line.addAttributes(
                {{TextKey::Font, QVariant::fromValue(PasteBlockStyles::headingFont(entry.level))},
                 {TextKey::Heading, entry.level}},
                line.fullRange());
            counters.clear();
            continue;
        case BlockKind::codeBlock:
            line.addAttributes(
                {{TextKey::Font, QVariant::fromValue(PasteBlockStyles::codeBlockFont())},
                 {TextKey::CodeBlock, true}},
                line.fullRange());
            counters.clear();
            continue;
        case BlockKind::blockQuote:
            line.addAttributes(
                {{TextKey::ForegroundColor, QVariant::fromValue(Palette::systemSecondary())},
                 {TextKey::BlockQuote, true}},
                line.fullRange());
            counters.clear();
            continue;
        case BlockKind::orderedList:
        case BlockKind::bulletList:
        case BlockKind::taskList:
            break;
        }
        const int level = std::min(entry.indent + 1, MaxListLevel);
        QString marker;
        QString type;
        if (entry.kind == BlockKind::orderedList) {
            marker = TextList::orderedMarker(++counters[level], level);
            type = TextList::OrderedType;
        } else if (entry.kind == BlockKind::bulletList) {
            marker = TextList::bulletMarker(level);
            type = TextList::BulletType;
        } else {
            marker = entry.checked ? QStringLiteral("☑ ") : QStringLiteral("☐ ");
            type = QStringLiteral("task");
        }
        line.insert(0, AttributedText(marker, baseAttributes()));
        TextAttributes list{
            {TextKey::ParagraphStyle, QVariant::fromValue(listParagraphStyle(level))},
            {TextKey::ListLevel, level},
            {TextKey::ListType, type}};
        if (entry.kind == BlockKind::taskList)
            list.insert(TextKey::TaskItem, entry.checked);
        line.addAttributes(list, line.fullRange());
    }
}

std::optional<AttributedText> convert(const QString& json) {
    Log::debug(Log::Category::editor, QStringLiteral("SlackDeltaConverter.convert"),
               {{QStringLiteral("jsonLength"), QString::number(json.size())}});
    if (json.size() > MaxJsonLength || hasLoneSurrogate(json)) {
        reject(QStringLiteral("SlackDeltaConverter — JSON too large or encoding failed"));
        return std::nullopt;
    }
    if (nestsTooDeeply(json)) {
        reject(QStringLiteral("SlackDeltaConverter — JSON nested too deeply"));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        reject(QStringLiteral("SlackDeltaConverter — JSON parse failed"));
        return std::nullopt;
    }
    if (!document.isObject()) {
        reject(QStringLiteral("SlackDeltaConverter — JSON is not a dictionary"));
        return std::nullopt;
    }
    const QJsonValue opsValue = document.object().value(QStringLiteral("ops"));
    const QJsonArray ops = opsValue.toArray();
    const bool opsValid =
        opsValue.isArray() && !ops.isEmpty() && ops.size() <= MaxOperations &&
        std::all_of(ops.begin(), ops.end(), [](const QJsonValue& op) { return op.isObject(); });
    if (!opsValid) {
        reject(QStringLiteral("SlackDeltaConverter — invalid or empty ops array"));
        return std::nullopt;
    }

    // Finished lines go to `out`; the line being read stays apart until its line feed, so
    // markers are put in front of a short line and never move the text before it.
    AttributedText out;
    AttributedText line;
    QList<BlockAttribute> pending;
    OrderedCounters counters;
    for (const QJsonValue& value : ops) {
        const QJsonObject op = value.toObject();
        std::optional<QJsonObject> attributes;
        if (const QJsonValue a = op.value(QStringLiteral("attributes")); a.isObject())
            attributes = a.toObject();
        const QJsonValue insert = op.value(QStringLiteral("insert"));
        if (insert.isString()) {
            const QStringList pieces = insert.toString().split(u'\n');
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0) {
                    if (const auto block = parseBlockAttribute(attributes))
                        addPending(pending, *block);
                    applyPendingBlocks(pending, line, counters);
                    out.append(line);
                    out.append(QStringLiteral("\n"), baseAttributes());
                    line = AttributedText();
                }
                if (!pieces[i].isEmpty()) {
                    line.append(makeRun(pieces[i], attributes));
                    if (const auto block = parseBlockAttribute(attributes))
                        addPending(pending, *block);
                }
            }
        } else if (insert.isObject()) {
            appendEmbed(insert.toObject(), attributes, line);
        }
    }
    applyPendingBlocks(pending, line, counters);
    out.append(line);

    if (out.string().endsWith(u'\n'))
        out.remove(TextRange{out.length() - 1, 1});
    if (out.isEmpty())
        return std::nullopt;
    const qsizetype first = out.string().front().isHighSurrogate() && out.length() > 1 ? 2 : 1;
    out.addAttribute(TextKey::PreAnnotated, true, TextRange{0, first});
    return out;
}

} // namespace penwick::SlackDeltaConverter
