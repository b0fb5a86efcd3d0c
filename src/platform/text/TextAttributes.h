#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace penwick {

// The attributes of one run of text: key → value. Which keys exist and the value type each
// carries are listed in TextKey below; values compare with QVariant's equality, so two runs
// are "the same" exactly when their maps compare equal.
using TextAttributes = QVariantMap;

// Every attribute key the text layer knows. Standard keys are rendered and exchanged (RTF,
// HTML); the "penwick." keys are our own structure and survive only where the annotations
// side-car or the live document carries them.
namespace TextKey {
// TextFont
inline const QString Font = QStringLiteral("font");
// QColor
inline const QString ForegroundColor = QStringLiteral("foregroundColor");
// QColor
inline const QString BackgroundColor = QStringLiteral("backgroundColor");
// int: 0 none, 1 single, 2 thick, 9 double
inline const QString UnderlineStyle = QStringLiteral("underlineStyle");
// int: 0 none, 1 single, 2 thick, 9 double
inline const QString StrikethroughStyle = QStringLiteral("strikethroughStyle");
// int: > 0 superscript level, < 0 subscript level, 0 baseline
inline const QString Superscript = QStringLiteral("superscript");
// QUrl (readers also accept a QString)
inline const QString Link = QStringLiteral("link");
// ParagraphStyle; applies to whole paragraphs in a TextStorage
inline const QString ParagraphStyle = QStringLiteral("paragraphStyle");
// TextAttachment, on a U+FFFC character
inline const QString Attachment = QStringLiteral("attachment");

// Content keys (kept in the annotations side-car).
inline const QString Heading = QStringLiteral("penwick.heading");       // int 1…6
inline const QString CodeBlock = QStringLiteral("penwick.codeBlock");   // bool
inline const QString BlockQuote = QStringLiteral("penwick.blockQuote"); // bool
inline const QString TaskItem = QStringLiteral("penwick.taskItem");     // bool, checked
inline const QString Mention = QStringLiteral("penwick.mention");       // QString id
inline const QString Comment = QStringLiteral("penwick.comment");       // QString thread id
inline const QString ListLevel = QStringLiteral("penwick.listLevel");   // int, 1 outermost
inline const QString ListType = QStringLiteral("penwick.listType");     // "bullet"|"ordered"|"task"

// Transient keys of the paste pipeline.
inline const QString PasteSource = QStringLiteral("penwick.pasteSource");   // QString
inline const QString PreAnnotated = QStringLiteral("penwick.preAnnotated"); // bool

// Drawing keys.
inline const QString PiiHighlight = QStringLiteral("penwick.piiHighlight");         // QColor
inline const QString RoundedHighlight = QStringLiteral("penwick.roundedHighlight"); // QColor

// Node identities: no text carries these.
inline const QString ParagraphNode = QStringLiteral("penwick.paragraph");
inline const QString BulletListNode = QStringLiteral("penwick.bulletList");
inline const QString OrderedListNode = QStringLiteral("penwick.orderedList");
inline const QString HorizontalRuleNode = QStringLiteral("penwick.horizontalRule");
inline const QString TableNode = QStringLiteral("penwick.table");
inline const QString ImageNode = QStringLiteral("penwick.image");
inline const QString IndentNode = QStringLiteral("penwick.indent");
} // namespace TextKey

// The character that stands for an attachment in the string.
inline constexpr QChar AttachmentCharacter = QChar(0xFFFC);

// A font as the text asks for it, not as a font database resolves it: an empty family means
// "the system font", a size of 0 means "the default size".
struct TextFont {
    enum Weight : int { Regular = 400, Medium = 500, Semibold = 600, Bold = 700 };

    QString family;
    double pointSize = 0;
    int weight = Regular; // CSS scale, 100…900
    bool italic = false;
    bool monospace = false;

    // Semibold and heavier count as bold, as the font traits of the original platform did.
    bool isBold() const { return weight >= Semibold; }
    TextFont withBold(bool bold) const;
    TextFont withItalic(bool on) const;
    TextFont withMonospace(bool on) const;
    TextFont withPointSize(double size) const;

    friend bool operator==(const TextFont&, const TextFont&) = default;
};

struct TabStop {
    enum Alignment : int { Left, Center, Right, Decimal };
    double location = 0; // points from the leading margin
    Alignment alignment = Left;

    friend bool operator==(const TabStop&, const TabStop&) = default;
};

// Paragraph layout in points. Line height: `minimumLineHeight`/`maximumLineHeight` (0 = no
// limit; equal values mean an exact height) and `lineHeightMultiple` (0 = not set);
// `lineSpacing` is extra leading added between lines.
struct ParagraphStyle {
    enum Alignment : int { Natural, Left, Center, Right, Justified };

    Alignment alignment = Natural;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    double tailIndent = 0; // distance from the trailing margin, >= 0
    double paragraphSpacingBefore = 0;
    double paragraphSpacing = 0; // after the paragraph
    double lineSpacing = 0;
    double lineHeightMultiple = 0;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    QList<TabStop> tabStops;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// What a U+FFFC character stands for. An image carries its encoded bytes (`contents`) and
// their MIME type; a custom object (rule, table, …) names its `kind` and keeps whatever it
// needs in `contents`.
struct TextAttachment {
    QString kind; // empty for a plain file or image
    QByteArray contents;
    QString mimeType; // e.g. "image/png"
    QString fileName;
    QSizeF displaySize; // points; invalid when the view decides

    bool isImage() const { return kind.isEmpty() && mimeType.startsWith(QLatin1String("image/")); }

    friend bool operator==(const TextAttachment&, const TextAttachment&) = default;
};

// Typed readers for the standard keys; absent or wrongly typed values give nullopt-like
// defaults so callers need no QVariant plumbing.
namespace TextAttr {
std::optional<TextFont> font(const TextAttributes& attributes);
std::optional<QColor> color(const TextAttributes& attributes, const QString& key);
std::optional<ParagraphStyle> paragraphStyle(const TextAttributes& attributes);
std::optional<TextAttachment> attachment(const TextAttributes& attributes);
int intValue(const TextAttributes& attributes, const QString& key); // 0 when absent
// The link as text: a QUrl gives its full encoded form, a QString itself, else empty.
QString linkString(const TextAttributes& attributes);
} // namespace TextAttr

} // namespace penwick

Q_DECLARE_METATYPE(penwick::TextFont)
Q_DECLARE_METATYPE(penwick::TabStop)
Q_DECLARE_METATYPE(penwick::ParagraphStyle)
Q_DECLARE_METATYPE(penwick::TextAttachment)
