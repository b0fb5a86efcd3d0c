#include "editor/extensions/IndentExtension.h"

#include "editor/extensions/ExtensionSupport.h"
#include "editor/extensions/ListExtensions.h"
#include "platform/text/TextLists.h"

#include <QRegularExpression>

namespace penwick {

namespace {

constexpr char16_t kBullets[] = {u'\u2022', u'\u25E6', u'\u25AA'};

const QRegularExpression& orderedPattern() {
    // Decimal numbers, letter labels (bijective base 26) and canonical roman numerals: every
    // label the marker formats write up to the clamped roman range.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:\\d+|[a-z]{1,3}|(?=[ivxlcdm])m{0,3}(?:cm|cd|d?c{0,3})(?:xc|xl|l?x{0,3})"
                       "(?:ix|iv|v?i{0,3}))\\. "));
    return pattern;
}

QString kindName(DocumentAnnotations::ListKind kind) {
    return DocumentAnnotations::listKindName(kind);
}

int levelAt(const TextStorage& storage, qsizetype location, int fallback) {
    if (location < 0 || location >= storage.length())
        return fallback;
    const QVariant value = storage.attribute(TextKey::ListLevel, location);
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ? value.toInt()
                                                                                     : fallback;
}

bool quotedAt(const TextStorage& storage, qsizetype location) {
    return location >= 0 && location < storage.length() &&
           storage.attribute(TextKey::BlockQuote, location).isValid();
}

// Deletes or replaces text through the view, as typing does.
void editAsTyped(EditorContext& context, TextRange range, const QString& text) {
    context.insertText(AttributedText(text, ext::typingAttributes(context)), range);
}

// A marker rewritten in place keeps the paragraph's structure keys, so the item stays an item
// even where the typing attributes at the caret carry none of them.
void replaceMarker(EditorContext& context, TextStorage& storage, TextRange marker,
                   const QString& text) {
    TextAttributes attributes = ext::typingAttributes(context);
    const TextAttributes existing = storage.attributesAt(marker.location);
    for (const QString& key :
         {TextKey::ListLevel, TextKey::ListType, TextKey::TaskItem, TextKey::BlockQuote}) {
        if (existing.contains(key))
            attributes.insert(key, existing.value(key));
    }
    context.insertText(AttributedText(text, attributes), marker);
}

// The paragraph's real marker when it is an ordered label.
std::optional<int> orderedMarkerAt(const TextStorage& storage, qsizetype location) {
    const QString text = IndentExtension::paragraphText(storage, location);
    if (IndentExtension::hasBulletMarker(text) || IndentExtension::checkboxMarkerLength(text))
        return std::nullopt;
    return IndentExtension::listMarkerLength(storage, location);
}

void setListAttributes(TextStorage& storage, TextRange paragraph, int level, const QString& type) {
    storage.addAttribute(TextKey::ListLevel, level, paragraph);
    storage.addAttribute(TextKey::ListType, type, paragraph);
}

} // namespace

EditorCommandMap IndentExtension::commands() {
    const auto self = sharedSelf<IndentExtension>();
    return {
        {QStringLiteral("indent"),
         ext::action<IndentExtension>(self, [](auto&, auto& c) { adjustIndent(c, indentStep); })},
        {QStringLiteral("outdent"),
         ext::action<IndentExtension>(self, [](auto&, auto& c) { adjustIndent(c, -indentStep); })}};
}

QString IndentExtension::bulletMarker(int level) {
    const int index = (std::max(level, 1) - 1) % 3;
    return QString(QChar(kBullets[index])) + u' ';
}

QString IndentExtension::orderedMarker(qint64 number, int level) {
    QString label;
    switch ((std::max(level, 1) - 1) % 3) {
    case 0:
        label = QString::number(number);
        break;
    case 1:
        label = alphabeticLabel(number);
        break;
    default:
        label = romanNumeral(number);
        break;
    }
    return label + QStringLiteral(". ");
}

QString IndentExtension::alphabeticLabel(qint64 number) {
    QString label;
    qint64 n = number;
    while (n >= 1) {
        const qint64 d = n - 1;
        label.prepend(QChar(u'a' + int(d % 26)));
        n = d / 26;
    }
    return label;
}

QString IndentExtension::romanNumeral(qint64 number) {
    static const std::pair<int, const char*> kTable[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    qint64 rest = std::clamp<qint64>(number, 1, 3999);
    QString out;
    for (const auto& [value, letters] : kTable) {
        while (rest >= value) {
            out += QLatin1String(letters);
            rest -= value;
        }
    }
    return out;
}

bool IndentExtension::hasBulletMarker(const QString& text) {
    return text.size() >= 2 &&
           std::find(std::begin(kBullets), std::end(kBullets), text.at(0).unicode()) !=
               std::end(kBullets) &&
           text.at(1) == u' ';
}

std::optional<int> IndentExtension::checkboxMarkerLength(const QString& text) {
    if (text.size() >= 2 && (text.at(0) == u'\u2610' || text.at(0) == u'\u2611') &&
        text.at(1) == u' ')
        return 2;
    return std::nullopt;
}

std::optional<int> IndentExtension::orderedMarkerLength(const QString& text) {
    const QRegularExpressionMatch match = orderedPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return int(match.capturedLength(0));
}

std::optional<int> IndentExtension::markerLength(const QString& text) {
    if (hasBulletMarker(text))
        return 2;
    if (auto ordered = orderedMarkerLength(text))
        return ordered;
    return checkboxMarkerLength(text);
}

std::optional<int> IndentExtension::listMarkerLength(const TextStorage& storage,
                                                     qsizetype location) {
    const QString text = paragraphText(storage, location);
    if (hasBulletMarker(text))
        return 2;
    if (const auto checkbox = checkboxMarkerLength(text))
        return checkbox;
    const auto ordered = orderedMarkerLength(text);
    if (!ordered)
        return std::nullopt;
    static const QRegularExpression decimal(QStringLiteral("^\\d+\\. "));
    if (decimal.match(text).hasMatch())
        return ordered;
    // A letter or roman label counts only on an ordered item, whose marker it is.
    if (location < storage.length() &&
        storage.attribute(TextKey::ListType, location).toString() == QLatin1String("ordered"))
        return ordered;
    return std::nullopt;
}

ParagraphStyle IndentExtension::listParagraphStyle(int level, bool quoted) {
    ParagraphStyle style;
    const double indent = (quoted ? 24.0 : 0.0) + (level - 1) * indentStep;
    style.headIndent = indent;
    style.firstLineHeadIndent = indent;
    style.minimumLineHeight = 19;
    style.maximumLineHeight = 19;
    style.lineSpacing = 0;
    style.paragraphSpacing = 4;
    if (quoted)
        style.paragraphSpacingBefore = 4;
    return style;
}

void IndentExtension::restyleQuoted(TextStorage& storage, TextRange paragraph) {
    storage.addAttribute(TextKey::BlockQuote, true, paragraph);
    storage.addAttribute(TextKey::ForegroundColor, QVariant::fromValue(ext::quoteTextColor()),
                         paragraph);
}

QString IndentExtension::paragraphText(const TextStorage& storage, qsizetype location) {
    const TextRange paragraph = storage.paragraphRange({location, 0});
    QString text = storage.string().mid(paragraph.location, paragraph.length);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

void IndentExtension::toggleList(const QString& prefix, DocumentAnnotations::ListKind kind,
                                 EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    static const QRegularExpression numeric(QStringLiteral("^\\d+\\. $"));
    const bool ordered = numeric.match(prefix).hasMatch();
    const TextRange covered = storage->paragraphRange(storage->selectedRange());
    struct Item {
        qsizetype start;
        bool quoted;
        bool marked;
    };
    QList<Item> items;
    const QString all = storage->string();
    for (qsizetype at = covered.location; at < covered.end();) {
        const TextRange paragraph = AttributedText::paragraphRange(all, {at, 0});
        const QString text = paragraphText(*storage, paragraph.location);
        const bool marked = ordered ? orderedMarkerAt(*storage, paragraph.location).has_value()
                                    : hasBulletMarker(text);
        items.append({paragraph.location, quotedAt(*storage, paragraph.location), marked});
        at = std::max(paragraph.end(), at + 1);
    }
    // An empty last paragraph has no character of its own; the marker goes in at the caret.
    if (items.isEmpty() && covered.location == storage->length())
        items.append({covered.location, false, false});
    if (items.isEmpty())
        return;
    {
        // However many paragraphs change, the toggle is one step to undo.
        UndoStep edit(context);
        const bool allMarked =
            std::all_of(items.cbegin(), items.cend(), [](const Item& item) { return item.marked; });
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            const Item& item = items.at(i);
            const QString text = paragraphText(*storage, item.start);
            if (allMarked) {
                std::optional<int> length =
                    ordered ? orderedMarkerAt(*storage, item.start) : std::optional<int>();
                if (!length && hasBulletMarker(text))
                    length = 2;
                if (length)
                    editAsTyped(context, {item.start, *length}, QString());
                const TextRange paragraph = storage->paragraphRange({item.start, 0});
                storage->removeAttribute(TextKey::ListLevel, paragraph);
                storage->removeAttribute(TextKey::ListType, paragraph);
                if (item.quoted)
                    restyleQuoted(*storage, paragraph);
                continue;
            }
            const int level = levelAt(*storage, item.start, 1);
            if (const auto length = listMarkerLength(*storage, item.start))
                editAsTyped(context, {item.start, *length}, QString());
            const QString marker = ordered ? orderedMarker(i + 1, level) : bulletMarker(level);
            editAsTyped(context, {item.start, 0}, marker);
            const TextRange paragraph = storage->paragraphRange({item.start, 0});
            setListAttributes(*storage, paragraph, level, kindName(kind));
            storage->addAttribute(TextKey::ParagraphStyle,
                                  QVariant::fromValue(listParagraphStyle(level, item.quoted)),
                                  paragraph);
            storage->removeAttribute(TextKey::TaskItem, paragraph);
            if (item.quoted)
                restyleQuoted(*storage, paragraph);
        }
        // Numbers follow the lists as they stand now: new items continue the list above them,
        // and a list split by an item taken out starts again from 1 below it.
        const qsizetype first = items.first().start;
        const qsizetype after = storage->paragraphRange({items.last().start, 0}).end();
        if (after < storage->length())
            renumberOrderedLists(*storage, after);
        renumberOrderedLists(*storage, first);
    }
    ext::typeInBlockAtCaret(context);
}

void IndentExtension::indentListItem(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const qsizetype start = storage->paragraphRange(storage->selectedRange()).location;
    const int level = levelAt(*storage, start, 1);
    if (level == maxLevel)
        return;
    const int newLevel = std::min(level + 1, maxLevel);
    if (start > 0) {
        const qsizetype previous = storage->paragraphRange({start - 1, 0}).location;
        if (newLevel > levelAt(*storage, previous, 0) + 1)
            return;
    }
    const bool quoted = quotedAt(*storage, start);
    setListMarkerLevel(context, start, newLevel);
    const TextRange paragraph = storage->paragraphRange({start, 0});
    UndoStep edit(context);
    storage->addAttribute(TextKey::ListLevel, newLevel, paragraph);
    storage->addAttribute(TextKey::ParagraphStyle,
                          QVariant::fromValue(listParagraphStyle(newLevel, quoted)), paragraph);
    if (quoted)
        restyleQuoted(*storage, paragraph);
}

void IndentExtension::outdentListItem(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const TextRange covered = storage->paragraphRange(storage->selectedRange());
    const qsizetype start = covered.location;
    const bool quoted = quotedAt(*storage, start);
    const int level = levelAt(*storage, start, 0);
    if (level >= 2) {
        setListMarkerLevel(context, start, level - 1);
        const TextRange paragraph = storage->paragraphRange({start, 0});
        UndoStep edit(context);
        storage->addAttribute(TextKey::ListLevel, level - 1, paragraph);
        storage->addAttribute(TextKey::ParagraphStyle,
                              QVariant::fromValue(listParagraphStyle(level - 1, quoted)),
                              paragraph);
        if (quoted)
            restyleQuoted(*storage, paragraph);
        return;
    }
    UndoStep edit(context);
    ext::changeParagraphStyles(*storage, covered, [](ParagraphStyle& style) {
        style.headIndent = std::max(0.0, style.headIndent - indentStep);
        style.firstLineHeadIndent = std::max(0.0, style.firstLineHeadIndent - indentStep);
    });
}

bool IndentExtension::exitListAtMarker(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage || !storage->selectedRange().isEmpty())
        return false;
    const qsizetype caret = storage->selectedRange().location;
    const TextRange paragraph = storage->paragraphRange({caret, 0});
    if (levelAt(*storage, paragraph.location, -1) == -1)
        return false;
    const auto length = listMarkerLength(*storage, paragraph.location);
    if (!length || caret > paragraph.location + *length)
        return false;
    {
        UndoStep edit(context);
        storage->replace({paragraph.location, *length}, QString());
        const TextRange rest = storage->paragraphRange({paragraph.location, 0});
        storage->removeAttribute(TextKey::ListLevel, rest);
        storage->removeAttribute(TextKey::ListType, rest);
        storage->removeAttribute(TextKey::TaskItem, rest);
        if (!rest.isEmpty()) {
            storage->addAttribute(TextKey::ParagraphStyle,
                                  QVariant::fromValue(EditorContext::defaultParagraphStyle()),
                                  rest);
        }
    }
    storage->setSelectedRange({paragraph.location, 0});
    ext::setTypingAttributes(context, EditorContext::defaultTypingAttributes());
    return true;
}

void IndentExtension::setListMarkerLevel(EditorContext& context, qsizetype location, int newLevel) {
    auto* storage = context.textStorage();
    if (!storage || location >= storage->length())
        return;
    const QString text = paragraphText(*storage, location);
    const QString type = storage->attribute(TextKey::ListType, location).toString();
    if (type == QLatin1String("bullet") && hasBulletMarker(text)) {
        replaceMarker(context, *storage, {location, 2}, bulletMarker(newLevel));
    } else if (type == QLatin1String("ordered")) {
        if (const auto length = orderedMarkerAt(*storage, location))
            replaceMarker(context, *storage, {location, *length}, orderedMarker(1, newLevel));
    }
}

void IndentExtension::removeListMarker(EditorContext& context, qsizetype location) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    if (const auto length = listMarkerLength(*storage, location))
        editAsTyped(context, {location, *length}, QString());
}

void IndentExtension::renumberOrderedLists(TextStorage& storage, qsizetype location) {
    if (location < 0 || location >= storage.length())
        return;
    const auto isListStart = [&](qsizetype at) { return levelAt(storage, at, -1) != -1; };
    qsizetype start = location;
    while (start > 0) {
        const qsizetype previous = storage.paragraphRange({start - 1, 0}).location;
        if (!isListStart(previous))
            break;
        start = previous;
    }
    struct Item {
        qsizetype start;
        int level;
        QString type;
    };
    QList<Item> items;
    static const QStringList kTypes{QStringLiteral("bullet"), QStringLiteral("ordered"),
                                    QStringLiteral("task")};
    for (qsizetype at = start; at < storage.length();) {
        const QString type = storage.attribute(TextKey::ListType, at).toString();
        if (!isListStart(at) || !kTypes.contains(type))
            break;
        items.append({at, levelAt(storage, at, 1), type});
        const TextRange paragraph = storage.paragraphRange({at, 0});
        if (paragraph.end() <= at)
            break;
        at = paragraph.end();
    }
    if (items.isEmpty())
        return;
    TextEditingScope batch(storage);
    for (qsizetype k = items.size() - 1; k >= 0; --k) {
        const Item& item = items.at(k);
        if (item.type != QLatin1String("ordered"))
            continue;
        const QString text = paragraphText(storage, item.start);
        const auto length = orderedMarkerAt(storage, item.start);
        if (!length)
            continue;
        qint64 number = 1;
        for (qsizetype j = k - 1; j >= 0; --j) {
            const Item& earlier = items.at(j);
            if (earlier.level > item.level)
                continue;
            if (earlier.level != item.level || earlier.type != QLatin1String("ordered"))
                break;
            ++number;
        }
        const QString wanted = orderedMarker(number, item.level);
        if (text.startsWith(wanted) && wanted.size() == *length)
            continue;
        storage.replace({item.start, *length}, wanted);
    }
}

void IndentExtension::adjustIndent(EditorContext& context, double delta) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const auto shift = [delta](ParagraphStyle& style) {
        style.headIndent = std::max(0.0, style.headIndent + delta);
        style.firstLineHeadIndent = std::max(0.0, style.firstLineHeadIndent + delta);
    };
    {
        UndoStep edit(context);
        ext::changeParagraphStyles(*storage, storage->paragraphRange(storage->selectedRange()),
                                   shift);
    }
    ext::changeTypingParagraphStyle(context, shift);
}

namespace {

// A heading or a code block anywhere in the paragraph: a block that is no list item.
bool holdsOtherBlock(const TextStorage& storage, TextRange paragraph) {
    bool found = false;
    for (const QString& key : {TextKey::Heading, TextKey::CodeBlock}) {
        storage.enumerateAttribute(key, paragraph, [&](const QVariant& value, TextRange) {
            found = found || value.isValid();
            return !found;
        });
    }
    return found;
}

QString markerFor(const QString& type, int level) {
    if (type == QLatin1String("task"))
        return TaskListExtension::uncheckedPrefix();
    if (type == TextList::OrderedType)
        return IndentExtension::orderedMarker(1, level);
    return IndentExtension::bulletMarker(level);
}

} // namespace

void IndentExtension::settlePastedListItems(TextStorage& storage, TextRange pasted) {
    const qsizetype length = storage.length();
    if (length == 0)
        return;
    const TextRange covered = storage.paragraphRange(pasted.clampedTo(length));
    QList<TextRange> paragraphs;
    const QString all = storage.string();
    for (qsizetype at = covered.location; at < covered.end();) {
        const TextRange paragraph = AttributedText::paragraphRange(all, {at, 0});
        paragraphs.append(paragraph);
        at = std::max(paragraph.end(), at + 1);
    }
    bool ordered = false;
    TextEditingScope batch(storage);
    // Last first, so a marker put in or taken out moves nothing still to be visited.
    for (qsizetype i = paragraphs.size() - 1; i >= 0; --i) {
        const TextRange paragraph = paragraphs.at(i);
        if (paragraph.isEmpty())
            continue;
        const QString type = storage.attribute(TextKey::ListType, paragraph.location).toString();
        if (type.isEmpty())
            continue;
        const std::optional<int> marker = listMarkerLength(storage, paragraph.location);
        if (holdsOtherBlock(storage, paragraph)) {
            for (const QString& key : {TextKey::ListLevel, TextKey::ListType, TextKey::TaskItem})
                storage.removeAttribute(key, paragraph);
            if (marker)
                storage.replace({paragraph.location, *marker}, QString());
            continue;
        }
        if (marker)
            continue;
        const int level = levelAt(storage, paragraph.location, 1);
        TextAttributes attributes = storage.attributesAt(paragraph.location);
        if (type == QLatin1String("task"))
            attributes.insert(TextKey::TaskItem, false);
        storage.replace({paragraph.location, 0},
                        AttributedText(markerFor(type, level), attributes));
        ordered = ordered || type == TextList::OrderedType;
    }
    if (ordered)
        renumberOrderedLists(storage, covered.location);
}

} // namespace penwick
