#include "ui/editor/ReturnKeyHandling.h"

#include "editor/core/EditorContext.h"
#include "editor/core/EditorTextView.h"
#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/IndentExtension.h"
#include "editor/view/WickTextView.h"
#include "platform/text/TextStorage.h"

namespace penwick::ReturnKeyHandling {

namespace {

enum class Kind { bullet, ordered, task };

const QString kOpenTask = QStringLiteral("\u2610 ");
const QString kTickedTask = QStringLiteral("\u2611 ");

bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimLineBreaks(QString text) {
    while (!text.isEmpty() && (text.front() == u'\n' || text.front() == u'\r' ||
                               text.front() == QChar(0x2028) || text.front() == QChar(0x2029)))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r' ||
                               text.back() == QChar(0x2028) || text.back() == QChar(0x2029)))
        text.chop(1);
    return text;
}

QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool present(const TextStorage& storage, const QString& key, qsizetype at) {
    return at < storage.length() && storage.attribute(key, at).isValid();
}

ParagraphStyle listStyle(int level) {
    ParagraphStyle style;
    style.headIndent = (level - 1) * IndentExtension::indentStep;
    style.firstLineHeadIndent = style.headIndent;
    style.minimumLineHeight = 19;
    style.maximumLineHeight = 19;
    style.lineSpacing = 0;
    style.paragraphSpacing = 4;
    return style;
}

void scrollToCaret(EditorContext& context) {
    if (auto* view = dynamic_cast<WickTextView*>(context.textView()))
        view->scheduleCaretScroll();
}

// The list part: handled (true) or not a list paragraph (false).
bool handleListEnter(EditorContext& context, TextStorage& storage, TextRange paragraph,
                     qsizetype location) {
    const QString t1 = trimLineBreaks(storage.string().mid(paragraph.location, paragraph.length));
    const QString t2 = trimBlanks(t1);
    const qsizetype start = paragraph.location;
    int level = 1;
    if (const QVariant stored = storage.attribute(TextKey::ListLevel, start);
        stored.isValid() && stored.canConvert<int>() && stored.toInt() >= 1)
        level = stored.toInt();

    std::optional<Kind> kind;
    std::optional<QString> typeString;
    qint64 number = 1;
    int prefix = 2;
    if (const QVariant type = storage.attribute(TextKey::ListType, start);
        type.typeId() == QMetaType::QString) {
        typeString = type.toString();
        if (*typeString == QLatin1String("bullet"))
            kind = Kind::bullet;
        else if (*typeString == QLatin1String("task"))
            kind = Kind::task;
        else if (*typeString == QLatin1String("ordered")) {
            kind = Kind::ordered;
            number = parseOrderedNumber(t2).value_or(1);
        }
    }
    if (!kind) {
        if (t2.size() >= 2 &&
            (t2[0] == QChar(0x2022) || t2[0] == QChar(0x25E6) || t2[0] == QChar(0x25AA)) &&
            t2[1] == u' ') {
            kind = Kind::bullet;
        } else if (t2.startsWith(kOpenTask) || t2.startsWith(kTickedTask)) {
            kind = Kind::task;
        } else if (const auto parsed = parseOrderedNumber(t2)) {
            kind = Kind::ordered;
            number = *parsed;
        } else {
            return false;
        }
    }
    if (*kind == Kind::ordered) {
        const qsizetype space = t2.indexOf(u' ');
        prefix = space < 0 ? 3 : int(space + 1);
    }
    const QString content = t2.size() > prefix ? trimBlanks(t2.mid(prefix)) : QString();

    if (content.isEmpty()) {
        const qsizetype n = std::min(paragraph.length, t1.size());
        if (level < 2) {
            // The list ends here: the marker goes, the paragraph's line break stays.
            UndoStep step(context);
            storage.beginEditing();
            storage.replace({start, n}, QString());
            if (start < storage.length()) {
                const TextRange plain = storage.paragraphRange({start, 0});
                if (plain.length > 0) {
                    storage.removeAttribute(TextKey::ListLevel, plain);
                    storage.removeAttribute(TextKey::ListType, plain);
                    storage.removeAttribute(TextKey::TaskItem, plain);
                    storage.addAttribute(
                        TextKey::ParagraphStyle,
                        QVariant::fromValue(EditorContext::defaultParagraphStyle()), plain);
                }
            } else if (start > 0) {
                // The emptied paragraph is the last: what is typed into it takes its style from
                // the line break before it, which would carry the list on into the new text.
                const TextRange lineBreak{start - 1, 1};
                storage.removeAttribute(TextKey::ListLevel, lineBreak);
                storage.removeAttribute(TextKey::ListType, lineBreak);
                storage.removeAttribute(TextKey::TaskItem, lineBreak);
            }
            storage.endEditing();
            storage.setTypingAttributes(EditorContext::defaultTypingAttributes());
            storage.setSelectedRange({start, 0});
        } else {
            const int newLevel = level - 1;
            const QString marker = *kind == Kind::ordered
                                       ? IndentExtension::orderedMarker(1, newLevel)
                                   : *kind == Kind::bullet ? IndentExtension::bulletMarker(newLevel)
                                                           : kOpenTask;
            UndoStep step(context);
            storage.beginEditing();
            storage.replace({start, n}, marker);
            const TextRange written{start, marker.size()};
            storage.addAttribute(TextKey::ListLevel, newLevel, written);
            storage.addAttribute(TextKey::ParagraphStyle, QVariant::fromValue(listStyle(newLevel)),
                                 written);
            storage.endEditing();
            storage.setSelectedRange({start + marker.size(), 0});
        }
        scrollToCaret(context);
        return true;
    }

    const QString marker = *kind == Kind::ordered
                               ? IndentExtension::orderedMarker(number + 1, level)
                           : *kind == Kind::bullet ? IndentExtension::bulletMarker(level)
                                                   : kOpenTask;
    TextAttributes attributes = storage.typingAttributes();
    attributes.insert(TextKey::ParagraphStyle, QVariant::fromValue(listStyle(level)));
    attributes.insert(TextKey::ListLevel, level);
    if (typeString)
        attributes.insert(TextKey::ListType, *typeString);
    if (*kind == Kind::task)
        attributes.insert(TextKey::TaskItem, false);
    // Through the view, as typing: the change checks (the character limit) and reports apply.
    context.insertText(AttributedText(QStringLiteral("\n") + marker, attributes), {location, 0});
    if (*kind == Kind::ordered)
        IndentExtension::renumberOrderedLists(storage, location);
    scrollToCaret(context);
    return true;
}

void continueBlock(TextStorage& storage, qsizetype start, bool quote, bool code) {
    TextAttributes typing = storage.typingAttributes();
    if (const QVariant style = storage.attribute(TextKey::ParagraphStyle, start); style.isValid())
        typing.insert(TextKey::ParagraphStyle, style);
    if (quote) {
        typing.insert(TextKey::BlockQuote, true);
        typing.insert(TextKey::ForegroundColor, QColor(0x4A, 0x4A, 0x4F));
    }
    if (code) {
        typing.insert(TextKey::CodeBlock, true);
        TextFont font = CodeBlockExtension::codeFont();
        font.pointSize = 12;
        font.weight = TextFont::Regular;
        typing.insert(TextKey::Font, QVariant::fromValue(font));
    }
    storage.setTypingAttributes(typing);
}

} // namespace

std::optional<qint64> parseOrderedNumber(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    if (dot <= 0 || dot + 1 >= text.size() || text.at(dot + 1) != u' ')
        return std::nullopt;
    for (qsizetype i = 0; i < dot; ++i) {
        if (!text.at(i).isDigit())
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.left(dot).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isEmptyCodeLineBefore(qsizetype start, const TextStorage& storage) {
    if (start <= 0)
        return false;
    const TextRange before = storage.paragraphRange({start - 1, 0});
    const QString text =
        trimBlanks(trimLineBreaks(storage.string().mid(before.location, before.length)));
    return text.isEmpty() && present(storage, TextKey::CodeBlock, before.location);
}

bool handleReturn(EditorContext& context, qsizetype location) {
    TextStorage* storage = context.textStorage();
    if (!storage || location > storage->length())
        return true;
    const TextRange paragraph = storage->paragraphRange({location, 0});
    if (paragraph.location >= storage->length()) {
        const TextAttributes typing = storage->typingAttributes();
        if (typing.contains(TextKey::CodeBlock) || typing.contains(TextKey::BlockQuote) ||
            typing.contains(TextKey::Heading))
            storage->setTypingAttributes(EditorContext::defaultTypingAttributes());
        return true;
    }
    if (handleListEnter(context, *storage, paragraph, location))
        return false;
    const qsizetype start = paragraph.location;
    const bool code = present(*storage, TextKey::CodeBlock, start);
    const bool quote = present(*storage, TextKey::BlockQuote, start);
    const bool heading = present(*storage, TextKey::Heading, start);
    if (!code && !quote && !heading)
        return true;
    const QString text =
        trimBlanks(trimLineBreaks(storage->string().mid(paragraph.location, paragraph.length)));
    if (!text.isEmpty()) {
        continueBlock(*storage, start, quote, code);
        if (heading)
            context.executeCommand(QStringLiteral("prepareHeadingEnter"));
        return true;
    }
    if (code && !isEmptyCodeLineBefore(start, *storage)) {
        // One blank line stays in the code block; a second one in a row ends it.
        continueBlock(*storage, start, false, true);
        return true;
    }
    QString command = code ? QStringLiteral("exitCodeBlock") : QStringLiteral("exitHeading");
    if (quote)
        command = QStringLiteral("exitBlockQuote");
    if (!context.executeCommand(command))
        return true;
    scrollToCaret(context);
    return false;
}

} // namespace penwick::ReturnKeyHandling
