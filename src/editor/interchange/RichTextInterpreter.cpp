#include "editor/interchange/RichTextInterpreter.h"

#include "editor/interchange/InterchangeLimits.h"
#include "editor/interchange/PasteBlockStyles.h"
#include "logging/Log.h"
#include "platform/text/TextLists.h"

#include <QElapsedTimer>

namespace penwick::RichTextInterpreter {

namespace {

constexpr int ProgressInterval = 500;

bool isBulletGlyph(QChar c) {
    switch (c.unicode()) {
    case 0x2022: // •
    case 0x2043: // ⁃
    case 0x25E6: // ◦
    case 0x25AA: // ▪
    case 0x2013: // –
    case 0x2014: // —
    // The editor's own task boxes, which a task item pasted from another editor carries.
    case 0x2610: // ☐
    case 0x2611: // ☑
    case 0x2612: // ☒
        return true;
    default:
        return false;
    }
}

qsizetype skipSpacesAndTabs(QStringView text, qsizetype at) {
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    return at;
}

ParagraphStyle listParagraphStyle() {
    ParagraphStyle style;
    style.minimumLineHeight = 22;
    style.maximumLineHeight = 22;
    style.lineSpacing = 0;
    return style;
}

void dropListKeys(TextAttributes& attributes) {
    attributes.remove(TextKey::ListLevel);
    attributes.remove(TextKey::ListType);
    attributes.remove(TextKey::TaskItem);
}

bool isCodeParagraph(TextRange paragraph, const AttributedText& text) {
    bool allMonospaced = true;
    text.enumerateAttribute(TextKey::Font, paragraph, [&](const QVariant& value, TextRange) {
        allMonospaced = value.canConvert<TextFont>() && value.value<TextFont>().monospace;
        return allMonospaced;
    });
    return allMonospaced;
}

void applyCodeBlock(TextRange paragraph, AttributedText& text) {
    text.addAttributes({{TextKey::CodeBlock, true},
                        {TextKey::Font, QVariant::fromValue(PasteBlockStyles::codeBlockFont())},
                        {TextKey::ParagraphStyle,
                         QVariant::fromValue(PasteBlockStyles::codeBlockParagraphStyle())}},
                       paragraph);
}

QString milliseconds(const QElapsedTimer& timer) {
    return QString::asprintf("%.1f", double(timer.nsecsElapsed()) / 1e6);
}

} // namespace

QString stripListMarker(const QString& text, bool ordered) {
    const QStringView view(text);
    qsizetype at = skipSpacesAndTabs(view, 0);
    if (at < view.size() && isBulletGlyph(view[at]))
        return text.mid(skipSpacesAndTabs(view, at + 1));
    if (ordered) {
        if (const qsizetype label = TextList::markerLength(view.mid(at), true); label > 0)
            return text.mid(skipSpacesAndTabs(view, at + label));
    }
    // Digits count as a label only with their full stop, so an item that merely begins with a
    // number ("2024 plans") keeps it.
    qsizetype digits = at;
    while (digits < view.size() && view[digits].isDigit())
        ++digits;
    if (digits > at && digits < view.size() && view[digits] == u'.')
        return text.mid(skipSpacesAndTabs(view, digits + 1));
    return text.mid(at);
}

std::optional<qsizetype> convertListParagraph(TextRange paragraph, AttributedText& text,
                                              int& runningNumber) {
    paragraph = paragraph.clampedTo(text.length());
    if (paragraph.isEmpty())
        return std::nullopt;
    const QVariant type = text.attribute(TextKey::ListType, paragraph.location);
    if (type.metaType().id() != QMetaType::QString || type.toString().isEmpty())
        return std::nullopt;
    const bool bullet = type.toString() == TextList::BulletType;
    const QString marker =
        bullet ? QStringLiteral("• ") : QString::number(++runningNumber) + QStringLiteral(". ");

    const QString old = text.string().mid(paragraph.location, paragraph.length);
    const qsizetype removed =
        old.size() - stripListMarker(old, type.toString() == TextList::OrderedType).size();
    const QVariant style = QVariant::fromValue(listParagraphStyle());

    // The marker looks like the item's first character, minus what only the words carry.
    TextAttributes markerAttributes = text.attributesAt(paragraph.location);
    dropListKeys(markerAttributes);
    markerAttributes.remove(TextKey::Link);
    markerAttributes.remove(TextKey::Attachment);
    markerAttributes.insert(TextKey::ParagraphStyle, style);

    // The words keep their own formatting (bold words, links), so an item that begins with a
    // link does not become one link.
    AttributedText replacement(marker, markerAttributes);
    replacement.append(text.mid(paragraph.location + removed, paragraph.length - removed));
    replacement.transformAttributes(replacement.fullRange(), [&](TextAttributes& attributes) {
        dropListKeys(attributes);
        attributes.insert(TextKey::ParagraphStyle, style);
    });
    text.replace(paragraph, replacement);
    return replacement.length();
}

bool applyHeading(TextRange paragraph, AttributedText& text) {
    paragraph = paragraph.clampedTo(text.length());
    if (paragraph.isEmpty())
        return false;
    const auto font = TextAttr::font(text.attributesAt(paragraph.location));
    if (!font)
        return false;
    const double size = font->pointSize;
    const int level = size >= 26 ? 1 : size >= 20 ? 2 : size >= 16 ? 3 : size >= 15 ? 4 : 0;
    if (level == 0)
        return false;
    text.addAttributes({{TextKey::Heading, level},
                        {TextKey::Font, QVariant::fromValue(PasteBlockStyles::headingFont(level))}},
                       paragraph);
    return true;
}

bool applyBlockQuote(TextRange paragraph, AttributedText& text) {
    paragraph = paragraph.clampedTo(text.length());
    if (paragraph.isEmpty())
        return false;
    const TextAttributes first = text.attributesAt(paragraph.location);
    const auto style = TextAttr::paragraphStyle(first);
    if (!style || style->headIndent <= 10 || first.contains(TextKey::ListType))
        return false;
    text.addAttributes(
        {{TextKey::BlockQuote, true},
         {TextKey::ForegroundColor, QVariant::fromValue(PasteBlockStyles::quoteColor())},
         {TextKey::ParagraphStyle, QVariant::fromValue(PasteBlockStyles::quoteParagraphStyle())}},
        paragraph);
    return true;
}

std::optional<AttributedText> interpret(const AttributedText& pasted) {
    if (pasted.isEmpty())
        return std::nullopt;
    // Content another converter already put into the editor's form is not interpreted again.
    if (pasted.attribute(TextKey::PreAnnotated, 0).toBool())
        return std::nullopt;
    if (pasted.length() > InterchangeLimits::maxInputBytes / qsizetype(sizeof(QChar))) {
        Log::warning(Log::Category::editor,
                     QStringLiteral("Rich text paste too large to interpret"),
                     {{QStringLiteral("length"), QString::number(pasted.length())}});
        return std::nullopt;
    }
    QElapsedTimer timer;
    timer.start();

    // The result is built paragraph by paragraph, so rewriting thousands of list items never
    // moves the text behind them.
    AttributedText out;
    int paragraphs = 0, lists = 0, headings = 0, codeBlocks = 0, blockQuotes = 0;
    bool didTransform = false;
    int runningNumber = 0;
    for (qsizetype at = 0; at < pasted.length();) {
        const TextRange range = pasted.paragraphRange(TextRange{at, 0});
        if (range.isEmpty())
            break;
        if (paragraphs == MaxParagraphs) {
            Log::warning(Log::Category::editor,
                         QStringLiteral("RichTextInterpreter aborting: exceeded 5000 paragraphs"));
            out.append(pasted.mid(at));
            break;
        }
        if ((paragraphs + 1) % ProgressInterval == 0) {
            Log::warning(Log::Category::editor, QStringLiteral("RichTextInterpreter still running"),
                         {{QStringLiteral("paragraphs"), QString::number(paragraphs + 1)},
                          {QStringLiteral("lineStart"), QString::number(out.length())},
                          {QStringLiteral("stringLength"),
                           QString::number(out.length() + pasted.length() - at)},
                          {QStringLiteral("elapsedMs"), milliseconds(timer)}});
        }
        ++paragraphs;
        at = range.end();

        AttributedText piece = pasted.mid(range);
        const TextRange whole = piece.fullRange();
        if (piece.string().trimmed().isEmpty()) {
            runningNumber = 0;
        } else if (convertListParagraph(whole, piece, runningNumber)) {
            ++lists;
            didTransform = true;
        } else {
            runningNumber = 0;
            if (applyHeading(whole, piece)) {
                ++headings;
                didTransform = true;
            } else if (isCodeParagraph(whole, piece)) {
                applyCodeBlock(whole, piece);
                ++codeBlocks;
                didTransform = true;
            } else if (applyBlockQuote(whole, piece)) {
                ++blockQuotes;
                didTransform = true;
            }
        }
        out.append(piece);
    }

    Log::debug(Log::Category::editor, QStringLiteral("RichTextInterpreter.interpret done"),
               {{QStringLiteral("timeMs"), milliseconds(timer)},
                {QStringLiteral("contentLength"), QString::number(pasted.length())},
                {QStringLiteral("paragraphs"), QString::number(paragraphs)},
                {QStringLiteral("lists"), QString::number(lists)},
                {QStringLiteral("headings"), QString::number(headings)},
                {QStringLiteral("codeBlocks"), QString::number(codeBlocks)},
                {QStringLiteral("blockQuotes"), QString::number(blockQuotes)},
                {QStringLiteral("didTransform"), booleanText(didTransform)}});
    if (!didTransform)
        return std::nullopt;
    return out;
}

} // namespace penwick::RichTextInterpreter
