#include "editor/interchange/HTMLTreeConverter.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/interchange/GumboApi.h"
#include "editor/interchange/HtmlDecoding.h"
#include "editor/interchange/InterchangeLimits.h"
#include "editor/interchange/ParsedHtml.h"
#include "logging/Log.h"
#include "platform/text/ImageLimits.h"
#include "platform/text/TextLists.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QUuid>

#include <cstring>
#include <functional>

namespace penwick::HTMLTreeConverter {

namespace {

using ListKind = DocumentAnnotations::ListKind;

const QString kLogPrefix = QStringLiteral("HTMLTreeConverter");

// Nodes this many levels below the body are left out with everything under them.
constexpr int kMaxWalkDepth = 100;

// What one conversion has seen so far.
struct WalkState {
    qint64 orderedListCounter = 0; // items so far in the innermost list
    bool insidePre = false;
    int depth = 0;
    int listLevel = 0; // enclosing ul and ol elements
    std::optional<ListKind> listKind;
    // Where the current list item's or table cell's content begins: a block that opens it
    // continues the line of the marker or the row instead of starting a new one.
    qsizetype lineContinuesAt = -1;
};

// ---- gumbo access

template <class Visit> void forEachChild(const GumboNode* node, Visit visit) {
    if (const GumboVector* children = ParsedHtml::children(node)) {
        for (unsigned i = 0; i < children->length; ++i)
            visit(static_cast<const GumboNode*>(children->data[i]));
    }
}

bool isElement(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isText(const GumboNode* node) {
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

GumboTag tagOf(const GumboNode* node) {
    return isElement(node) ? node->v.element.tag : GUMBO_TAG_UNKNOWN;
}

// The attribute's value, empty when absent.
QString attribute(const GumboNode* node, const char* name) {
    if (!isElement(node))
        return {};
    const GumboAttribute* found = gumbo().gumbo_get_attribute(&node->v.element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

bool isBlockTag(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    // Block-level in every browser's own style sheet, though the editor gives them no meaning.
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_OPTION:
        return true;
    default:
        return false;
    }
}

// A style that lays an inline element out as a block of its own (Slack's paragraph breaks are
// empty spans styled display: block).
bool styleSaysBlock(const QString& style) {
    static const QRegularExpression display(QStringLiteral("(?:^|;)\\s*display\\s*:\\s*([a-z-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = display.match(style);
    if (!match.hasMatch())
        return false;
    static const QStringList blocks{QStringLiteral("block"), QStringLiteral("flex"),
                                    QStringLiteral("grid"),  QStringLiteral("list-item"),
                                    QStringLiteral("table"), QStringLiteral("flow-root")};
    return blocks.contains(match.captured(1).toLower());
}

bool hasBlockChild(const GumboNode* node) {
    bool found = false;
    forEachChild(node, [&](const GumboNode* child) { found = found || isBlockTag(tagOf(child)); });
    return found;
}

// ---- styles

TextFont systemFont(double size, int weight) {
    TextFont font;
    font.pointSize = size;
    font.weight = weight;
    return font;
}

TextFont monospacedFont(double size) {
    TextFont font = systemFont(size, TextFont::Regular);
    font.monospace = true;
    return font;
}

TextFont headingFont(int level) {
    static constexpr std::pair<double, int> kStyles[] = {
        {28, TextFont::Bold},     {22, TextFont::Bold},     {18, TextFont::Bold},
        {16, TextFont::Semibold}, {14, TextFont::Semibold}, {13, TextFont::Semibold}};
    const auto [size, weight] = kStyles[std::clamp(level, 1, 6) - 1];
    return systemFont(size, weight);
}

ParagraphStyle indentedStyle(double indent, double spacing) {
    ParagraphStyle style;
    style.headIndent = indent;
    style.firstLineHeadIndent = indent;
    style.paragraphSpacingBefore = spacing;
    style.paragraphSpacing = spacing;
    return style;
}

// What a style attribute says about weight: bold, explicitly not bold, or nothing.
std::optional<bool> styleSaysBold(const QString& style) {
    if (!style.contains(QLatin1String("font-weight")))
        return std::nullopt;
    if (style.contains(QLatin1String("bold")))
        return true;
    static const QRegularExpression numeric(QStringLiteral("font-weight\\s*:\\s*(\\d+)"));
    if (const auto match = numeric.match(style); match.hasMatch())
        return match.captured(1).toInt() >= 600;
    if (style.contains(QLatin1String("normal")))
        return false;
    return std::nullopt;
}

std::optional<bool> styleSaysItalic(const QString& style) {
    if (!style.contains(QLatin1String("font-style")))
        return std::nullopt;
    if (style.contains(QLatin1String("italic")) || style.contains(QLatin1String("oblique")))
        return true;
    if (style.contains(QLatin1String("normal")))
        return false;
    return std::nullopt;
}

// ---- images

struct DataUri {
    QString mime;
    QByteArray payload;
};

std::optional<DataUri> parseDataUri(const QString& src) {
    if (!src.startsWith(QLatin1String("data:image/")))
        return std::nullopt;
    const qsizetype comma = src.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QString header = src.mid(5, comma - 5);
    if (!header.endsWith(QLatin1String(";base64")))
        return std::nullopt;
    const QString payload = src.mid(comma + 1);
    if (payload.isEmpty())
        return std::nullopt;
    return DataUri{header.left(header.indexOf(u';')), payload.toLatin1()};
}

QString fileExtension(const QString& mime) {
    static const QHash<QString, QString> kExtensions{
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/jpg"), QStringLiteral("jpg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/heic"), QStringLiteral("heic")},
        {QStringLiteral("image/tiff"), QStringLiteral("tif")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")}};
    return kExtensions.value(mime.toLower(), QStringLiteral("img"));
}

// Raster formats read from pasted images, by what the bytes are, not what they claim: vector
// formats can name other files, and the rest are decoders nobody pastes through.
std::optional<QString> mimeOfFormat(const QByteArray& format) {
    static const QHash<QByteArray, QString> kFormats{
        {"png", QStringLiteral("image/png")},   {"jpeg", QStringLiteral("image/jpeg")},
        {"jpg", QStringLiteral("image/jpeg")},  {"gif", QStringLiteral("image/gif")},
        {"webp", QStringLiteral("image/webp")}, {"bmp", QStringLiteral("image/bmp")},
        {"tiff", QStringLiteral("image/tiff")}, {"tif", QStringLiteral("image/tiff")}};
    const auto it = kFormats.constFind(format.toLower());
    return it == kFormats.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

// The width or height attribute: a decimal integer, optionally signed, counted when above 0.
std::optional<double> dimension(const QString& value) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    if (!integer.match(value).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number <= 0)
        return std::nullopt;
    return double(number);
}

// ---- Word lists

// Word writes a list item as a paragraph styled "mso-list:l0 level2 lfo1": its list and level.
struct WordListParagraph {
    QString list;
    int level = 1;
};

std::optional<WordListParagraph> wordListParagraph(const QString& style) {
    if (!style.contains(QLatin1String("mso-list"), Qt::CaseInsensitive))
        return std::nullopt;
    static const QRegularExpression pattern(
        QStringLiteral("mso-list\\s*:\\s*(l\\d+)\\s+level(\\d{1,3})"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(style);
    if (!match.hasMatch())
        return std::nullopt;
    return WordListParagraph{match.captured(1).toLower(), match.captured(2).toInt()};
}

// The span in which Word draws an item's marker ("1.", "a.", a Symbol-font bullet).
bool isWordMarker(const GumboNode* node) {
    return attribute(node, "style").contains(QLatin1String("mso-list:Ignore"), Qt::CaseInsensitive);
}

// The text of the first marker span within a few levels of `node`, without its spacing.
QString wordMarkerText(const GumboNode* node, int depth) {
    if (depth > 8)
        return {};
    QString found;
    forEachChild(node, [&](const GumboNode* child) {
        if (!found.isEmpty() || !isElement(child))
            return;
        if (isWordMarker(child)) {
            QString text;
            const std::function<void(const GumboNode*, int)> collect = [&](const GumboNode* n,
                                                                           int d) {
                if (d > 8)
                    return;
                if (isText(n))
                    text += QString::fromUtf8(n->v.text.text);
                forEachChild(n, [&](const GumboNode* c) { collect(c, d + 1); });
            };
            collect(child, 0);
            text.remove(QChar::Nbsp);
            found = text.simplified().remove(u' ');
            if (found.isEmpty())
                found = QStringLiteral(" "); // a marker without text: a bullet
            return;
        }
        found = wordMarkerText(child, depth + 1);
    });
    return found;
}

// "1.", "a)", "(iv)": a number or letters closed by a full stop or a bracket. Bullets are
// glyphs ("·", "o", "§") without one.
bool isOrderedLabel(const QString& label) {
    static const QRegularExpression pattern(QStringLiteral("^\\(?([0-9]{1,9}|[A-Za-z]{1,8})[.)]$"));
    return pattern.match(label).hasMatch();
}

std::optional<qint64> orderedLabelValue(const QString& label, int level) {
    static const QRegularExpression pattern(QStringLiteral("([0-9]+|[A-Za-z]+)"));
    const QString core = pattern.match(label).captured(1);
    using Style = TextList::NumberStyle;
    for (const Style style :
         {TextList::numberStyle(level), Style::Decimal, Style::Letters, Style::Roman}) {
        if (const auto value = TextList::labelValue(core, style); value && *value >= 1)
            return value;
    }
    return std::nullopt;
}

void warning(const QString& message, const Log::Metadata& metadata = {}) {
    Log::warning(Log::Category::editor, kLogPrefix + message, metadata);
}

// ---- the walk

class Walker {
public:
    Walker() : m_base(EditorContext::defaultTypingAttributes()) {}

    AttributedText run(const GumboNode* body) {
        visit(body, false);
        trimTrailingSpace();
        return std::move(m_out);
    }

private:
    qsizetype length() const { return m_out.length(); }

    // The range added since `start`; empty when nothing was (or what was added went again).
    TextRange addedSince(qsizetype start) const {
        const qsizetype from = std::min(start, length());
        return {from, length() - from};
    }

    QChar last() const { return m_out.isEmpty() ? QChar() : m_out.string().back(); }

    void append(const QString& text) {
        m_out.append(text, m_base);
        m_trailingSpaceAt = -1;
    }

    // A collapsed space at the end of a line is not shown, and would come back as a trailing
    // space on every line of a copied document.
    void trimTrailingSpace() {
        if (m_trailingSpaceAt >= 0 && m_trailingSpaceAt == length() - 1)
            m_out.remove({m_trailingSpaceAt, 1});
        m_trailingSpaceAt = -1;
    }

    void appendLineFeed() {
        trimTrailingSpace();
        append(QStringLiteral("\n"));
    }

    void ensureLineBreak() {
        trimTrailingSpace();
        if (m_out.isEmpty() || last() == u'\n' || length() == m_state.lineContinuesAt)
            return;
        append(QStringLiteral("\n"));
    }

    bool atLineStart() const {
        return m_out.isEmpty() || last() == u'\n' || last() == QChar::LineSeparator ||
               length() == m_state.lineContinuesAt;
    }

    void visit(const GumboNode* node, bool parentHasBlockChild) {
        if (m_state.depth >= kMaxWalkDepth)
            return;
        ++m_state.depth;
        if (isText(node))
            text(node, parentHasBlockChild);
        else if (isElement(node))
            element(node);
        else
            visitChildren(node);
        --m_state.depth;
    }

    void visitChildren(const GumboNode* node) {
        const bool blockChild = hasBlockChild(node);
        forEachChild(node, [&](const GumboNode* child) { visit(child, blockChild); });
    }

    void text(const GumboNode* node, bool parentHasBlockChild) {
        QString content = QString::fromUtf8(node->v.text.text);
        if (m_state.insidePre) {
            if (!content.isEmpty())
                append(content);
            return;
        }
        QString collapsed;
        collapsed.reserve(content.size());
        for (const QChar c : content) {
            if (!c.isSpace())
                collapsed += c;
            else if (collapsed.isEmpty() || collapsed.back() != u' ')
                collapsed += u' ';
        }
        if (collapsed.isEmpty())
            return;
        if (collapsed == QLatin1String(" ") && parentHasBlockChild)
            return;
        if (collapsed.front() == u' ' && (atLineStart() || last() == u'\t'))
            collapsed.remove(0, 1);
        if (collapsed.isEmpty())
            return;
        append(collapsed);
        if (collapsed.back() == u' ')
            m_trailingSpaceAt = length() - 1;
    }

    void element(const GumboNode* node) {
        const GumboTag tag = node->v.element.tag;
        // An inline element laid out as a block ends the line before and after itself.
        if (!isBlockTag(tag) && tag != GUMBO_TAG_BR && styleSaysBlock(attribute(node, "style"))) {
            ensureLineBreak();
            elementByTag(node, tag);
            ensureLineBreak();
            return;
        }
        elementByTag(node, tag);
    }

    void elementByTag(const GumboNode* node, GumboTag tag) {
        switch (tag) {
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
            heading(node, int(tag - GUMBO_TAG_H1) + 1);
            return;
        case GUMBO_TAG_PRE:
            pre(node);
            return;
        case GUMBO_TAG_BLOCKQUOTE:
            blockQuote(node);
            return;
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
            list(node, tag == GUMBO_TAG_OL);
            return;
        case GUMBO_TAG_LI:
            listItem(node, TextList::bulletMarker(std::max(m_state.listLevel, 1)));
            return;
        case GUMBO_TAG_P: {
            if (const auto item = wordListParagraph(attribute(node, "style"))) {
                wordListItem(node, *item);
                return;
            }
            // An empty paragraph is a blank line, as the web editor writes one.
            ensureLineBreak();
            const qsizetype start = length();
            visitChildren(node);
            dropClosingBreak(start);
            appendLineFeed();
            return;
        }
        case GUMBO_TAG_HR:
            ensureLineBreak();
            return;
        case GUMBO_TAG_BR:
            trimTrailingSpace();
            append(QString(QChar::LineSeparator));
            return;
        case GUMBO_TAG_B:
        case GUMBO_TAG_STRONG:
            // Some producers wrap a whole copy in <b style="font-weight:normal">.
            inlineTrait(node, styleSaysBold(attribute(node, "style")).value_or(true), false);
            return;
        case GUMBO_TAG_I:
        case GUMBO_TAG_EM:
            inlineTrait(node, false, styleSaysItalic(attribute(node, "style")).value_or(true));
            return;
        case GUMBO_TAG_U:
            decorated(node, TextKey::UnderlineStyle);
            return;
        case GUMBO_TAG_S:
        case GUMBO_TAG_DEL:
        case GUMBO_TAG_STRIKE:
            decorated(node, TextKey::StrikethroughStyle);
            return;
        case GUMBO_TAG_A:
            link(node);
            return;
        case GUMBO_TAG_CODE: {
            const qsizetype start = length();
            visitChildren(node);
            if (const TextRange added = addedSince(start); !added.isEmpty())
                m_out.addAttribute(TextKey::Font, QVariant::fromValue(monospacedFont(13)), added);
            return;
        }
        case GUMBO_TAG_SPAN:
            // Word's own drawing of a list marker; the item has the editor's instead.
            if (m_wordListItems > 0 && isWordMarker(node))
                return;
            span(node);
            return;
        case GUMBO_TAG_TR:
            tableRow(node);
            return;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
            tableCell(node);
            return;
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_IMAGE:
            image(node);
            return;
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_META:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_TITLE:
            return;
        default:
            // Every other block-level element ends its line, whatever it means.
            if (isBlockTag(tag))
                block(node);
            else
                visitChildren(node);
        }
    }

    // A line break that ends a block shows nothing; true when one was dropped.
    bool dropClosingBreak(qsizetype blockStart) {
        trimTrailingSpace();
        if (length() > blockStart && last() == QChar::LineSeparator) {
            m_out.remove({length() - 1, 1});
            return true;
        }
        return false;
    }

    // A block of no meaning of its own ends its line without adding a blank one, so nested
    // blocks do not stack up empty lines; one holding only a line break is a blank line.
    void block(const GumboNode* node) {
        ensureLineBreak();
        const qsizetype start = length();
        visitChildren(node);
        const bool onlyBreak = dropClosingBreak(start) && length() == start;
        if (onlyBreak)
            append(QStringLiteral("\n"));
        else
            ensureLineBreak();
    }

    void heading(const GumboNode* node, int level) {
        ensureLineBreak();
        const qsizetype start = length();
        visitChildren(node);
        trimTrailingSpace();
        const TextRange added = addedSince(start);
        if (added.isEmpty())
            return;
        m_out.addAttribute(TextKey::Font, QVariant::fromValue(headingFont(level)), added);
        m_out.addAttribute(TextKey::Heading, level, added);
        ensureLineBreak();
    }

    void pre(const GumboNode* node) {
        ensureLineBreak();
        const bool saved = m_state.insidePre;
        m_state.insidePre = true;
        const qsizetype start = length();
        visitChildren(node);
        m_state.insidePre = saved;
        const TextRange added = addedSince(start);
        if (added.isEmpty())
            return;
        m_out.addAttribute(TextKey::Font, QVariant::fromValue(monospacedFont(12)), added);
        m_out.addAttribute(TextKey::ParagraphStyle, QVariant::fromValue(indentedStyle(16, 6)),
                           added);
        m_out.addAttribute(TextKey::CodeBlock, true, added);
        // A last line feed inside the element shows no empty line.
        if (last() != u'\n')
            append(QStringLiteral("\n"));
    }

    void blockQuote(const GumboNode* node) {
        ensureLineBreak();
        const qsizetype start = length();
        visitChildren(node);
        trimTrailingSpace();
        const TextRange added = addedSince(start);
        if (added.isEmpty())
            return;
        m_out.addAttribute(TextKey::ForegroundColor, QColor(0x4A, 0x4A, 0x4F), added);
        m_out.addAttribute(TextKey::ParagraphStyle, QVariant::fromValue(indentedStyle(20, 4)),
                           added);
        m_out.addAttribute(TextKey::BlockQuote, true, added);
        ensureLineBreak();
    }

    // Only the list's items and the lists nested directly in it are read; other content placed
    // directly in a list is dropped.
    void list(const GumboNode* node, bool ordered) {
        const qint64 savedCounter = m_state.orderedListCounter;
        const auto savedKind = m_state.listKind;
        m_state.orderedListCounter = 0;
        ++m_state.listLevel;
        m_state.listKind = ordered ? ListKind::ordered : ListKind::bullet;
        const int level = m_state.listLevel;
        forEachChild(node, [&](const GumboNode* child) {
            const GumboTag tag = tagOf(child);
            if (tag == GUMBO_TAG_LI && isListWrapper(child)) {
                visitChildren(child);
            } else if (tag == GUMBO_TAG_LI) {
                ++m_state.orderedListCounter;
                listItem(child, ordered ? TextList::orderedMarker(m_state.orderedListCounter, level)
                                        : TextList::bulletMarker(level));
            } else if (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL) {
                // A list one level deeper written without an item around it, as lists that
                // skip a level are written.
                visit(child, true);
            }
        });
        --m_state.listLevel;
        m_state.listKind = savedKind;
        m_state.orderedListCounter = savedCounter;
    }

    // An item that holds nothing but nested lists, as some editors wrap a deeper level.
    static bool isListWrapper(const GumboNode* item) {
        bool lists = false;
        bool other = false;
        forEachChild(item, [&](const GumboNode* child) {
            const GumboTag tag = tagOf(child);
            if (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL)
                lists = true;
            else if (child->type != GUMBO_NODE_WHITESPACE && child->type != GUMBO_NODE_COMMENT)
                other = true;
        });
        return lists && !other;
    }

    static bool isCheckboxRole(const GumboNode* item) {
        return attribute(item, "role").compare(QLatin1String("checkbox"), Qt::CaseInsensitive) == 0;
    }

    // The checkbox a task item starts with, checked or not: an input, or the item itself in the
    // checkbox role (Google Docs draws the box as a picture).
    static std::optional<bool> taskCheckbox(const GumboNode* item) {
        if (isCheckboxRole(item))
            return attribute(item, "aria-checked")
                       .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        std::optional<bool> checkbox;
        bool decided = false;
        forEachChild(item, [&](const GumboNode* child) {
            if (decided || child->type == GUMBO_NODE_WHITESPACE ||
                child->type == GUMBO_NODE_COMMENT)
                return;
            decided = true;
            if (tagOf(child) == GUMBO_TAG_INPUT &&
                attribute(child, "type").compare(QLatin1String("checkbox"), Qt::CaseInsensitive) ==
                    0)
                checkbox =
                    gumbo().gumbo_get_attribute(&child->v.element.attributes, "checked") != nullptr;
        });
        return checkbox;
    }

    void listItem(const GumboNode* node, QString marker) {
        ensureLineBreak();
        const qsizetype start = length();
        const std::optional<bool> checkbox = taskCheckbox(node);
        if (checkbox)
            marker = *checkbox ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 ");
        append(marker);
        const qsizetype savedItemStart = m_state.lineContinuesAt;
        m_state.lineContinuesAt = length();
        if (isCheckboxRole(node))
            visitChildrenAfterCheckboxPicture(node);
        else
            visitChildren(node);
        m_state.lineContinuesAt = savedItemStart;
        ensureLineBreak();
        const QString type = checkbox                                ? QStringLiteral("task")
                             : m_state.listKind == ListKind::ordered ? TextList::OrderedType
                                                                     : TextList::BulletType;
        markListItem(addedSince(start), std::max(m_state.listLevel, 1), type, checkbox);
    }

    // The picture of the box comes before the item's text; it is the marker's job now.
    void visitChildrenAfterCheckboxPicture(const GumboNode* node) {
        const bool blockChild = hasBlockChild(node);
        bool beforeText = true;
        forEachChild(node, [&](const GumboNode* child) {
            const GumboTag tag = tagOf(child);
            if (beforeText && (tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_IMAGE))
                return;
            if (child->type != GUMBO_NODE_WHITESPACE && child->type != GUMBO_NODE_COMMENT)
                beforeText = false;
            visit(child, blockChild);
        });
    }

    // Sets a list item's level and type over what it added; items of nested lists already
    // carry their own, deeper level.
    void markListItem(TextRange added, int level, const QString& type,
                      std::optional<bool> checkbox) {
        if (added.isEmpty())
            return;
        QList<TextRange> unmarked;
        m_out.enumerateAttribute(TextKey::ListLevel, added,
                                 [&](const QVariant& value, TextRange r) {
                                     if (!value.isValid())
                                         unmarked.append(r);
                                     return true;
                                 });
        for (const TextRange& range : unmarked) {
            m_out.addAttribute(TextKey::ListLevel, level, range);
            m_out.addAttribute(TextKey::ListType, type, range);
            if (checkbox)
                m_out.addAttribute(TextKey::TaskItem, *checkbox, range);
        }
    }

    void inlineTrait(const GumboNode* node, bool bold, bool italic) {
        const qsizetype start = length();
        visitChildren(node);
        convertFonts(addedSince(start), bold, italic);
    }

    // Every font in `range` gains the traits; runs without a font stay as they are.
    void convertFonts(TextRange range, bool bold, bool italic) {
        if (range.isEmpty() || (!bold && !italic))
            return;
        m_out.transformAttributes(range, [&](TextAttributes& attributes) {
            if (auto font = TextAttr::font(attributes)) {
                if (bold)
                    font = font->withBold(true);
                if (italic)
                    font = font->withItalic(true);
                attributes.insert(TextKey::Font, QVariant::fromValue(*font));
            }
        });
    }

    // Rows end their line and cells are set apart by a tab, so the words of neighbouring cells
    // do not run together.
    void tableRow(const GumboNode* node) {
        ensureLineBreak();
        visitChildren(node);
        ensureLineBreak();
    }

    void tableCell(const GumboNode* node) {
        trimTrailingSpace();
        if (!atLineStart() && last() != u'\t')
            append(QStringLiteral("\t"));
        const qsizetype start = length();
        const qsizetype saved = m_state.lineContinuesAt;
        m_state.lineContinuesAt = start;
        visitChildren(node);
        m_state.lineContinuesAt = saved;
        trimTrailingSpace();
        // The row ends the line; the cell's own paragraphs do not.
        while (length() > start && last() == u'\n')
            m_out.remove({length() - 1, 1});
    }

    void decorated(const GumboNode* node, const QString& key) {
        const qsizetype start = length();
        visitChildren(node);
        if (const TextRange added = addedSince(start); !added.isEmpty())
            m_out.addAttribute(key, 1, added);
    }

    // Slack names a link's target in data-stringify-link, where its href may be missing or a
    // redirect; the first of the two the editor accepts is the link.
    void link(const GumboNode* node) {
        const qsizetype start = length();
        visitChildren(node);
        const TextRange added = addedSince(start);
        if (added.isEmpty())
            return;
        for (const char* name : {"data-stringify-link", "href"}) {
            const QString target = attribute(node, name);
            if (target.isEmpty())
                continue;
            const LinkValidationResult result = LinkExtension::validate(target);
            if (result.isValid()) {
                m_out.addAttribute(TextKey::Link, result.url, added);
                return;
            }
        }
    }

    // A paragraph of a Word list: the editor's marker for its level and kind in place of
    // Word's, numbered as Word numbered it where its marker says.
    void wordListItem(const GumboNode* node, const WordListParagraph& item) {
        const int level = std::clamp(item.level, 1, TextList::MaxLevel);
        const QString label = wordMarkerText(node, 0);
        QList<qint64>& counters = m_wordListCounters[item.list];
        counters.resize(level);
        QString marker;
        QString type = TextList::BulletType;
        if (isOrderedLabel(label)) {
            qint64& counter = counters[level - 1];
            counter = orderedLabelValue(label, level).value_or(counter + 1);
            marker =
                TextList::orderedMarker(std::clamp<qint64>(counter, 1, TextList::MaxNumber), level);
            type = TextList::OrderedType;
        } else {
            marker = TextList::bulletMarker(level);
        }
        ensureLineBreak();
        const qsizetype start = length();
        append(marker);
        const qsizetype savedItemStart = m_state.lineContinuesAt;
        m_state.lineContinuesAt = length();
        ++m_wordListItems;
        visitChildren(node);
        --m_wordListItems;
        m_state.lineContinuesAt = savedItemStart;
        dropClosingBreak(start);
        ensureLineBreak();
        markListItem(addedSince(start), level, type, std::nullopt);
    }

    void span(const GumboNode* node) {
        const qsizetype start = length();
        visitChildren(node);
        const TextRange added = addedSince(start);
        const QString style = attribute(node, "style");
        if (added.isEmpty() || style.isEmpty())
            return;
        convertFonts(added, styleSaysBold(style).value_or(false),
                     styleSaysItalic(style).value_or(false));
        if (style.contains(QLatin1String("text-decoration"))) {
            if (style.contains(QLatin1String("underline")))
                m_out.addAttribute(TextKey::UnderlineStyle, 1, added);
            if (style.contains(QLatin1String("line-through")))
                m_out.addAttribute(TextKey::StrikethroughStyle, 1, added);
        }
    }

    void image(const GumboNode* node) {
        const QString src = attribute(node, "src");
        if (src.isEmpty())
            return;
        const auto uri = parseDataUri(src);
        if (!uri)
            return;
        const ImageLimits limits;
        const Log::Metadata mime{{QStringLiteral("mime"), uri->mime}};
        // Base64 holds three bytes in four characters; what cannot fit is refused unread.
        if (uri->payload.size() / 4 * 3 > limits.maxBytes * 11 / 10) {
            warning(QStringLiteral(" img: over the image limits"),
                    {{QStringLiteral("mime"), uri->mime},
                     {QStringLiteral("bytes"), QString::number(uri->payload.size() / 4 * 3)}});
            return;
        }
        const auto decoded = QByteArray::fromBase64Encoding(uri->payload);
        if (!decoded || decoded.decoded.isEmpty()) {
            warning(QStringLiteral(" img: invalid base64"), mime);
            return;
        }
        const QByteArray& bytes = decoded.decoded;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader::imageFormat(&buffer);
        const auto actualMime = mimeOfFormat(format);
        if (actualMime && !limits.allow(bytes)) {
            warning(QStringLiteral(" img: over the image limits"),
                    {{QStringLiteral("mime"), uri->mime},
                     {QStringLiteral("bytes"), QString::number(bytes.size())}});
            return;
        }
        QImage decodedImage;
        if (actualMime) {
            buffer.seek(0);
            QImageReader reader(&buffer, format);
            reader.setDecideFormatFromContent(false);
            decodedImage = reader.read();
        }
        if (decodedImage.isNull()) {
            warning(QStringLiteral(" img: NSImage decode failed"),
                    {{QStringLiteral("mime"), uri->mime},
                     {QStringLiteral("bytes"), QString::number(bytes.size())}});
            return;
        }
        TextAttachment attachment;
        attachment.contents = bytes;
        attachment.mimeType = *actualMime;
        attachment.fileName =
            QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + fileExtension(*actualMime);
        const auto width = dimension(attribute(node, "width"));
        const auto height = dimension(attribute(node, "height"));
        if (width || height) {
            double aspect = decodedImage.height() > 0
                                ? double(decodedImage.width()) / decodedImage.height()
                                : 1.0;
            if (aspect <= 0)
                aspect = 1.0;
            attachment.displaySize = QSizeF(width.value_or(height.value_or(0) * aspect),
                                            height.value_or(width.value_or(0) / aspect));
        }
        m_out.append(QString(AttachmentCharacter),
                     {{TextKey::Attachment, QVariant::fromValue(attachment)}});
        m_trailingSpaceAt = -1;
    }

    AttributedText m_out;
    WalkState m_state;
    const TextAttributes m_base;
    qsizetype m_trailingSpaceAt = -1;
    int m_wordListItems = 0;                          // Word list paragraphs being walked
    QHash<QString, QList<qint64>> m_wordListCounters; // by Word list, the last number per level
};

std::optional<AttributedText> finish(AttributedText text) {
    if (!text.isEmpty() && text.string().back() == u'\n')
        text.remove({text.length() - 1, 1});
    if (text.isEmpty())
        return std::nullopt;
    // The first character whole: half a surrogate pair in a run of its own writes as "?".
    const QString& string = text.string();
    const qsizetype first =
        string.size() >= 2 && string[0].isHighSurrogate() && string[1].isLowSurrogate() ? 2 : 1;
    text.addAttribute(TextKey::PreAnnotated, true, {0, first});
    return text;
}

} // namespace

std::optional<AttributedText> convert(const QByteArray& data) {
    if (data.size() > InterchangeLimits::maxInputBytes) {
        warning(QStringLiteral(": HTML data over the size limit"),
                {{QStringLiteral("dataSize"), QString::number(data.size()) + u'B'}});
        return std::nullopt;
    }
    QString html = HtmlDecoding::decode(HtmlDecoding::withoutClipboardHeader(data));
    if (html.isEmpty()) {
        warning(QStringLiteral(": could not decode HTML data as string"),
                {{QStringLiteral("dataSize"), QString::number(data.size()) + u'B'}});
        return std::nullopt;
    }
    return convert(html);
}

std::optional<AttributedText> convert(const QString& html) {
    const QByteArray utf8 = HtmlDecoding::withoutClipboardHeader(html.toUtf8());
    if (utf8.size() > InterchangeLimits::maxInputBytes) {
        warning(QStringLiteral(": HTML data over the size limit"),
                {{QStringLiteral("dataSize"), QString::number(utf8.size()) + u'B'}});
        return std::nullopt;
    }
    auto parsed = ParsedHtml::parse(utf8, InterchangeLimits::htmlParseLimits());
    if (const QString* error = std::get_if<QString>(&parsed)) {
        Log::error(Log::Category::editor, kLogPrefix + QStringLiteral(" parse failed"),
                   {{QStringLiteral("error"), *error}});
        return std::nullopt;
    }
    const auto& document = std::get<std::unique_ptr<ParsedHtml>>(parsed);
    const GumboNode* body = document->body();
    if (!body) {
        warning(QStringLiteral(": no <body> in HTML"));
        return std::nullopt;
    }
    return finish(Walker().run(body));
}

} // namespace penwick::HTMLTreeConverter
