#include "platform/text/PlainText.h"

#include "platform/text/TextLists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace penwick::PlainText {

namespace {

constexpr qsizetype kIndentPerLevel = 2;

// The kind the editor's table extension gives its attachments.
const QString kTableKind = QStringLiteral("table");

bool isLineBreak(QChar c) {
    return c == QChar::LineSeparator || c == u'\v' || c == QChar(0x0085);
}

// A cell stays on its row: its own breaks and tabs would split the grid.
QString cellText(const QJsonValue& value) {
    QString text = value.toString();
    for (QChar& c : text) {
        if (c == u'\t' || AttributedText::isParagraphSeparator(c) || isLineBreak(c))
            c = u' ';
    }
    return text;
}

QString attachmentText(const TextAttributes& attributes) {
    const auto attachment = TextAttr::attachment(attributes);
    if (!attachment || attachment->kind != kTableKind)
        return {};
    return ofTable(attachment->contents).value_or(QString());
}

// One paragraph without its terminator; nothing when it held only attachments that show no
// text.
std::optional<QString> paragraphText(const AttributedText& text, qsizetype start, qsizetype end) {
    const QString& string = text.string();
    if (start == end)
        return QString();
    QString line;
    bool shown = false;
    bool afterTable = false;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = string.at(i);
        if (c == AttachmentCharacter) {
            const QString object = attachmentText(text.attributesAt(i));
            if (object.isEmpty())
                continue;
            if (!line.isEmpty() && !line.endsWith(u'\n'))
                line += u'\n';
            line += object;
            shown = true;
            afterTable = true;
            continue;
        }
        if (afterTable && !isLineBreak(c))
            line += u'\n';
        afterTable = false;
        line += isLineBreak(c) ? QChar(u'\n') : c;
        shown = true;
    }
    if (!shown)
        return std::nullopt;
    const int level = TextAttr::intValue(text.attributesAt(start), TextKey::ListLevel);
    if (level > 1)
        line.prepend(QString(kIndentPerLevel * (level - 1), u' '));
    return line;
}

} // namespace

QString of(const AttributedText& text) {
    const QString& string = text.string();
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < string.size(); ++i) {
        if (!AttributedText::isParagraphSeparator(string.at(i)))
            continue;
        if (auto line = paragraphText(text, start, i))
            lines.append(*line);
        if (string.at(i) == u'\r' && i + 1 < string.size() && string.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (auto line = paragraphText(text, start, string.size()))
        lines.append(*line);
    return lines.join(u'\n');
}

std::optional<QString> ofTable(const QByteArray& contents) {
    const QJsonDocument document = QJsonDocument::fromJson(contents);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject table = document.object();
    const QJsonValue columns = table.value(QStringLiteral("columns"));
    const QJsonValue rows = table.value(QStringLiteral("rows"));
    if (!columns.isArray() || !rows.isArray())
        return std::nullopt;
    QStringList lines;
    QStringList titles;
    bool titled = false;
    for (const QJsonValue& column : columns.toArray()) {
        titles.append(cellText(column.toObject().value(QStringLiteral("title"))));
        titled = titled || !titles.back().isEmpty();
    }
    if (titled)
        lines.append(titles.join(u'\t'));
    for (const QJsonValue& row : rows.toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cellText(cell.toObject().value(QStringLiteral("content"))));
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

bool endsLine(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

namespace {

bool isTaskBox(char32_t c) {
    return c == 0x2610 || c == 0x2611 || c == 0x2612;
}

// A run a reader counts: one holding anything but punctuation and list glyphs, and not a
// numbered item's "12." at the start of its line.
bool isWord(QStringView run, bool startsLine) {
    bool digits = true;
    bool counts = false;
    for (qsizetype i = 0; i < run.size(); ++i) {
        char32_t c = run[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < run.size() && run[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(run[i], run[i + 1]);
            ++i;
        }
        digits = digits && ((c >= u'0' && c <= u'9') || (c == u'.' && i + 1 == run.size()));
        const bool glyph =
            c <= 0xFFFF && (TextList::isBulletGlyph(QChar(char16_t(c))) || isTaskBox(c));
        counts = counts || !(QChar::isPunct(c) || glyph);
    }
    const bool numberedItem = startsLine && digits && run.size() > 1 && run.endsWith(u'.');
    return counts && !numberedItem;
}

} // namespace

qint64 wordCount(QStringView text) {
    // Every White_Space character lies in the basic plane, so code units suffice to split.
    qint64 words = 0;
    bool startsLine = true;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text[i].isSpace();
        if (!space) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0) {
            words += isWord(text.mid(start, i - start), startsLine) ? 1 : 0;
            startsLine = false;
            start = -1;
        }
        if (i < text.size() && endsLine(text[i]))
            startsLine = true;
    }
    return words;
}

} // namespace penwick::PlainText
