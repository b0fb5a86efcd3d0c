#include "platform/text/DocumentTextStorage.h"

#include "platform/text/TextAttachmentObject.h"
#include "platform/text/TextStorageSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QMutex>
#include <QTextBlock>
#include <QTextDocument>

namespace penwick {

namespace {

// The generic family fontconfig resolves to the desktop's monospaced font.
const QString kSystemMonospaceFamily = QStringLiteral("monospace");

// Keys without a native char format property live in user properties; each key gets a stable
// property id for the life of the process.
class UserPropertyRegistry {
public:
    static UserPropertyRegistry& instance() {
        static UserPropertyRegistry registry;
        return registry;
    }
    int idFor(const QString& key) {
        QMutexLocker lock(&m_mutex);
        auto it = m_ids.constFind(key);
        if (it != m_ids.constEnd()) {
            return *it;
        }
        const int id = FirstId + int(m_keys.size());
        m_ids.insert(key, id);
        m_keys.append(key);
        return id;
    }
    // Empty for ids this registry did not hand out.
    QString keyFor(int id) {
        QMutexLocker lock(&m_mutex);
        const int index = id - FirstId;
        return index >= 0 && index < m_keys.size() ? m_keys.at(index) : QString();
    }

    static constexpr int FirstId = QTextFormat::UserProperty + 0x1000;

private:
    QMutex m_mutex;
    QHash<QString, int> m_ids;
    QStringList m_keys;
};

constexpr int AttachmentProperty = QTextFormat::UserProperty + 0x0F00;
constexpr int ParagraphStyleProperty = QTextFormat::UserProperty + 0x0F01;

bool isNativeKey(const QString& key) {
    return key == TextKey::Font || key == TextKey::ForegroundColor ||
           key == TextKey::BackgroundColor || key == TextKey::Attachment ||
           key == TextKey::ParagraphStyle;
}

TextAttributes withoutParagraphStyle(TextAttributes attributes) {
    attributes.remove(TextKey::ParagraphStyle);
    return attributes;
}

} // namespace

DocumentTextStorage::DocumentTextStorage(QTextDocument* document, QObject* parent)
    : TextStorage(parent), m_document(document), m_cursor(document) {
    m_knownLength = documentLength();
    // The document reports contentsChange only once it has a layout; a QTextEdit gives it one,
    // a bare document needs it made.
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    if (!layout->handlerForObject(AttachmentObjectType)) {
        layout->registerHandler(AttachmentObjectType, new TextAttachmentObject(document));
    }
    connect(document, &QTextDocument::contentsChange, this, &DocumentTextStorage::onContentsChange);
}

DocumentTextStorage::~DocumentTextStorage() = default;

qsizetype DocumentTextStorage::documentLength() const {
    return m_document ? qsizetype(m_document->characterCount()) - 1 : 0;
}

AttributedText DocumentTextStorage::attributedText() const {
    if (!m_cache) {
        m_cache = read();
    }
    return *m_cache;
}

AttributedText DocumentTextStorage::read() const {
    return read(0, documentLength());
}

AttributedText DocumentTextStorage::read(qsizetype from, qsizetype to) const {
    AttributedText text;
    if (!m_document || from >= to) {
        return text;
    }
    textsupport::noteCharactersRead(to - from);
    for (QTextBlock block = m_document->findBlock(int(from));
         block.isValid() && block.position() < to; block = block.next()) {
        const std::optional<ParagraphStyle> style = paragraphStyle(block.blockFormat());
        const auto withStyle = [&](TextAttributes attributes) {
            if (style) {
                attributes.insert(TextKey::ParagraphStyle, QVariant::fromValue(*style));
            }
            return attributes;
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const qsizetype start = std::max<qsizetype>(fragment.position(), from);
            const qsizetype end = std::min<qsizetype>(fragment.position() + fragment.length(), to);
            if (start < end) {
                text.append(fragment.text().mid(start - fragment.position(), end - start),
                            withStyle(attributes(fragment.charFormat())));
            }
        }
        const QTextBlock next = block.next();
        const qsizetype separator = block.position() + block.length() - 1;
        if (next.isValid() && separator >= from && separator < to) {
            // The separator ending this block carries the next block's char format.
            text.append(QStringLiteral("\n"), withStyle(attributes(next.charFormat())));
        }
    }
    return text;
}

void DocumentTextStorage::refreshCache(qsizetype position, qsizetype added) {
    if (!m_cache || !m_document) {
        return;
    }
    const qsizetype newLength = documentLength();
    const qsizetype delta = newLength - m_cache->length();
    position = std::clamp<qsizetype>(position, 0, newLength);
    const qsizetype changeEnd = std::clamp<qsizetype>(position + added, position, newLength);
    // From the separator before the first touched block (it carries that block's char format)
    // to the end of the last touched block (its separator carries the next one's).
    const QTextBlock first = m_document->findBlock(int(position));
    const QTextBlock last = m_document->findBlock(int(changeEnd));
    const qsizetype from = first.isValid() ? std::max<qsizetype>(first.position() - 1, 0) : 0;
    const qsizetype to = last.isValid()
                             ? std::min<qsizetype>(last.position() + last.length(), newLength)
                             : newLength;
    const qsizetype oldTo = to - delta;
    if (from > position || oldTo < from || oldTo > m_cache->length()) {
        m_cache.reset(); // a change this cannot place: read it all when next asked
        return;
    }
    m_cache->replace(TextRange{from, oldTo - from}, read(from, to));
}

QTextCharFormat DocumentTextStorage::charFormat(const TextAttributes& attributes) {
    QTextCharFormat format;
    auto& registry = UserPropertyRegistry::instance();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (!isNativeKey(it.key())) {
            format.setProperty(registry.idFor(it.key()), it.value());
        }
    }
    if (const auto font = TextAttr::font(attributes)) {
        if (!font->family.isEmpty()) {
            format.setFontFamilies(QStringList{font->family});
        } else if (font->monospace) {
            // Fixed pitch alone is only a matching hint, which the default family always wins;
            // the generic name makes fontconfig pick the desktop's monospaced font.
            format.setFontFamilies(QStringList{kSystemMonospaceFamily});
        }
        if (font->pointSize > 0) {
            format.setFontPointSize(font->pointSize);
        }
        format.setFontWeight(font->weight);
        format.setFontItalic(font->italic);
        format.setFontFixedPitch(font->monospace);
    }
    if (const auto color = TextAttr::color(attributes, TextKey::ForegroundColor)) {
        format.setForeground(*color);
    }
    if (const auto color = TextAttr::color(attributes, TextKey::BackgroundColor)) {
        format.setBackground(*color);
    }
    if (TextAttr::intValue(attributes, TextKey::UnderlineStyle) != 0) {
        format.setFontUnderline(true);
    }
    if (TextAttr::intValue(attributes, TextKey::StrikethroughStyle) != 0) {
        format.setFontStrikeOut(true);
    }
    if (const int level = TextAttr::intValue(attributes, TextKey::Superscript)) {
        format.setVerticalAlignment(level > 0 ? QTextCharFormat::AlignSuperScript
                                              : QTextCharFormat::AlignSubScript);
    }
    const QString link = TextAttr::linkString(attributes);
    if (!link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(link);
    }
    if (const auto attachment = TextAttr::attachment(attributes)) {
        format.setObjectType(AttachmentObjectType);
        format.setProperty(AttachmentProperty, QVariant::fromValue(*attachment));
    }
    return format;
}

TextAttributes DocumentTextStorage::attributes(const QTextCharFormat& format) {
    TextAttributes result;
    auto& registry = UserPropertyRegistry::instance();
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (it.key() >= UserPropertyRegistry::FirstId) {
            const QString key = registry.keyFor(it.key());
            if (!key.isEmpty()) {
                result.insert(key, it.value());
            }
        }
    }
    if (format.hasProperty(QTextFormat::FontFamilies) ||
        format.hasProperty(QTextFormat::FontPointSize) ||
        format.hasProperty(QTextFormat::FontWeight) ||
        format.hasProperty(QTextFormat::FontItalic) ||
        format.hasProperty(QTextFormat::FontFixedPitch)) {
        TextFont font;
        const QStringList families = format.fontFamilies().toStringList();
        font.monospace = format.fontFixedPitch();
        font.family = families.value(0);
        if (font.monospace && families == QStringList{kSystemMonospaceFamily}) {
            font.family.clear(); // the system monospaced font, as charFormat wrote it
        }
        font.pointSize =
            format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : 0;
        font.weight = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight()
                                                                  : int(TextFont::Regular);
        font.italic = format.fontItalic();
        result.insert(TextKey::Font, QVariant::fromValue(font));
    }
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        result.insert(TextKey::ForegroundColor, format.foreground().color());
    }
    if (format.hasProperty(QTextFormat::BackgroundBrush)) {
        result.insert(TextKey::BackgroundColor, format.background().color());
    }
    // Formatting the view applied natively, without our own properties.
    if (!result.contains(TextKey::UnderlineStyle) && format.fontUnderline()) {
        result.insert(TextKey::UnderlineStyle, 1);
    }
    if (!result.contains(TextKey::StrikethroughStyle) && format.fontStrikeOut()) {
        result.insert(TextKey::StrikethroughStyle, 1);
    }
    if (!result.contains(TextKey::Superscript)) {
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) {
            result.insert(TextKey::Superscript, 1);
        } else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) {
            result.insert(TextKey::Superscript, -1);
        }
    }
    if (!result.contains(TextKey::Link) && format.isAnchor() && !format.anchorHref().isEmpty()) {
        result.insert(TextKey::Link, QUrl(format.anchorHref()));
    }
    if (format.objectType() == AttachmentObjectType) {
        const QVariant attachment = format.property(AttachmentProperty);
        if (attachment.canConvert<TextAttachment>()) {
            result.insert(TextKey::Attachment, attachment);
        }
    }
    return result;
}

QTextBlockFormat DocumentTextStorage::blockFormat(const std::optional<ParagraphStyle>& style) {
    QTextBlockFormat format;
    if (!style) {
        return format;
    }
    format.setProperty(ParagraphStyleProperty, QVariant::fromValue(*style));
    switch (style->alignment) {
    case ParagraphStyle::Left:
        format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case ParagraphStyle::Center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case ParagraphStyle::Right:
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case ParagraphStyle::Justified:
        format.setAlignment(Qt::AlignJustify);
        break;
    case ParagraphStyle::Natural:
        break;
    }
    format.setLeftMargin(style->headIndent);
    format.setTextIndent(style->firstLineHeadIndent - style->headIndent);
    format.setRightMargin(style->tailIndent);
    format.setTopMargin(style->paragraphSpacingBefore);
    format.setBottomMargin(style->paragraphSpacing);
    if (style->minimumLineHeight > 0 && style->minimumLineHeight == style->maximumLineHeight) {
        format.setLineHeight(style->minimumLineHeight, QTextBlockFormat::FixedHeight);
    } else if (style->minimumLineHeight > 0) {
        format.setLineHeight(style->minimumLineHeight, QTextBlockFormat::MinimumHeight);
    } else if (style->lineHeightMultiple > 0) {
        format.setLineHeight(style->lineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
    } else if (style->lineSpacing > 0) {
        format.setLineHeight(style->lineSpacing, QTextBlockFormat::LineDistanceHeight);
    }
    QList<QTextOption::Tab> tabs;
    for (const TabStop& stop : style->tabStops) {
        static constexpr QTextOption::TabType types[] = {
            QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab,
            QTextOption::DelimiterTab};
        tabs.append(QTextOption::Tab(stop.location, types[std::clamp(int(stop.alignment), 0, 3)],
                                     stop.alignment == TabStop::Decimal ? QChar(u'.') : QChar()));
    }
    if (!tabs.isEmpty()) {
        format.setTabPositions(tabs);
    }
    return format;
}

std::optional<ParagraphStyle> DocumentTextStorage::paragraphStyle(const QTextBlockFormat& format) {
    const QVariant style = format.property(ParagraphStyleProperty);
    if (style.canConvert<ParagraphStyle>()) {
        return style.value<ParagraphStyle>();
    }
    return std::nullopt;
}

void DocumentTextStorage::batchStarted() {
    m_applying = true;
    m_cursor.beginEditBlock();
}

void DocumentTextStorage::batchFinished() {
    m_cursor.endEditBlock(); // the document reports its changes here
    m_knownLength = documentLength();
    m_applying = false;
}

void DocumentTextStorage::replaceCharacters(TextRange range, const AttributedText& text) {
    if (!m_document) {
        return;
    }
    m_cursor.setPosition(int(range.location));
    m_cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    if (m_cursor.hasSelection()) {
        m_cursor.removeSelectedText();
    }
    text.enumerateRuns(text.fullRange(), [&](TextRange run, const TextAttributes& attributes) {
        const QTextCharFormat format = charFormat(attributes);
        const QStringView chars = QStringView(text.string()).mid(run.location, run.length);
        qsizetype start = 0;
        for (qsizetype i = 0; i <= chars.size(); ++i) {
            if (i == chars.size() || chars[i] == u'\n') {
                if (i > start) {
                    m_cursor.insertText(chars.mid(start, i - start).toString(), format);
                }
                if (i < chars.size()) {
                    m_cursor.insertBlock(m_cursor.blockFormat(), format);
                }
                start = i + 1;
            }
        }
        return true;
    });
    refreshCache(range.location, text.length());
}

void DocumentTextStorage::writeAttributes(qsizetype location, const AttributedText& segment) {
    if (!m_document || segment.isEmpty()) {
        return;
    }
    const AttributedText current = attributedText().mid(location, segment.length());
    segment.enumerateRuns(segment.fullRange(), [&](TextRange run, const TextAttributes& wanted) {
        const TextAttributes charLevel = withoutParagraphStyle(wanted);
        bool same = true;
        current.enumerateRuns(run, [&](TextRange, const TextAttributes& have) {
            same = withoutParagraphStyle(have) == charLevel;
            return same;
        });
        if (!same) {
            m_cursor.setPosition(int(location + run.location));
            m_cursor.setPosition(int(location + run.end()), QTextCursor::KeepAnchor);
            m_cursor.setCharFormat(charFormat(charLevel));
        }
        return true;
    });
    const qsizetype end = location + segment.length();
    for (QTextBlock block = m_document->findBlock(int(location));
         block.isValid() && block.position() < end; block = block.next()) {
        const qsizetype first = block.position() - location;
        if (first < 0) {
            continue;
        }
        const QVariant style = segment.attribute(TextKey::ParagraphStyle, first);
        const std::optional<ParagraphStyle> wanted =
            style.isValid() ? std::optional(style.value<ParagraphStyle>()) : std::nullopt;
        if (paragraphStyle(block.blockFormat()) != wanted) {
            m_cursor.setPosition(block.position());
            m_cursor.setBlockFormat(blockFormat(wanted));
        }
    }
    refreshCache(location, segment.length());
}

void DocumentTextStorage::onContentsChange(int position, int removed, int added) {
    if (m_applying) {
        return; // our own edits brought the cache up to date as they went
    }
    refreshCache(position, added);
    // The document counts its implicit final separator in some reports; the text does not.
    const qsizetype newLength = documentLength();
    const qsizetype oldRemoved = std::min<qsizetype>(removed, m_knownLength - position);
    const qsizetype newAdded = std::min<qsizetype>(added, newLength - position);
    m_knownLength = newLength;
    noteExternalEdit(EditedCharacters | EditedAttributes,
                     {position, std::max<qsizetype>(oldRemoved, 0)},
                     std::max<qsizetype>(newAdded, 0));
}

} // namespace penwick
