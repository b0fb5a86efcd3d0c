#pragma once

#include "platform/text/AttributedText.h"
#include "platform/text/TextAttributes.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// Marker-annotated text: rich text carried as plain text through a translator or a language model.
// Every inline formatting run is wrapped in a numbered pair of run markers, and every piece that
// must come back untouched (a code-block paragraph, a mention, an emoji, an image, and source text
// that merely looks like a marker) is replaced by a numbered self-closing token. The extraction
// result keeps what plain text cannot carry, so the reconstructor can rebuild the rich text from
// whatever the translator returns.
//
//   kind              angle form        square form
//   run opening       <pwN>             [pwN]
//   run closing       </pwN>            [/pwN]
//   mention           <mN/>             [mN/]
//   emoji             <eN/>             [eN/]
//   image             <imgN/>           [imgN/]
//   code block        <pwcN/>           [pwcN/]
//   literal           <litN/>           [litN/]
//
// Each kind numbers from 1 over the whole text. Offsets and lengths are UTF-16 code units.

namespace penwick {

enum class MarkerStyle { angleBracket, squareBracket };

namespace Markers {
QString openMarker(qint64 n, MarkerStyle style);
QString closeMarker(qint64 n, MarkerStyle style);
QString mentionToken(qint64 n, MarkerStyle style);
QString emojiToken(qint64 n, MarkerStyle style);
QString imageToken(qint64 n, MarkerStyle style);
QString codeBlockToken(qint64 n, MarkerStyle style);
QString literalToken(qint64 n, MarkerStyle style);
// The characters a marker of `style` begins and ends with.
QChar openBracket(MarkerStyle style);
QChar closeBracket(MarkerStyle style);
} // namespace Markers

struct InlineFormatRun {
    qint64 markerIndex = 0;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    qint64 superscriptLevel = 0;
    bool isInlineCode = false;
    std::optional<TextFont> font;
    std::optional<QColor> foregroundColor;
    std::optional<QColor> backgroundColor;
    std::optional<QUrl> link;
    QString originalContent;
    // The run's start and end as fractions of its source paragraph's length.
    double proportionalStart = 0;
    double proportionalEnd = 0;

    friend bool operator==(const InlineFormatRun&, const InlineFormatRun&) = default;
};

struct MentionPlaceholder {
    TextRange range; // in the paragraph's source text
    QString mentionId;
    QString label;
    QString token;

    friend bool operator==(const MentionPlaceholder&, const MentionPlaceholder&) = default;
};

struct ParagraphAttributeMap {
    QString originalText;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<qint64> headingLevel;
    bool isCodeBlock = false;
    bool isBlockQuote = false;
    std::optional<bool> isTaskItem;
    // Present together or not at all.
    std::optional<qint64> listLevel;
    std::optional<QString> listType;
    QList<MentionPlaceholder> mentionRanges;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;

    friend bool operator==(const ParagraphAttributeMap&, const ParagraphAttributeMap&) = default;
};

struct PlaceholderEntry {
    // `literal` protects source text that a consumer would otherwise read as a marker or token.
    enum class Kind { codeBlock, mention, emoji, image, literal };

    Kind kind = Kind::codeBlock;
    qint64 index = 0;
    QString token;
    // The paragraph (code block), the label (mention), the emoji, "" (image) or the literal text.
    QString originalText;

    friend bool operator==(const PlaceholderEntry&, const PlaceholderEntry&) = default;
};

struct ImageAttachmentBlob {
    QByteArray imageData;
    QString mime;

    friend bool operator==(const ImageAttachmentBlob&, const ImageAttachmentBlob&) = default;
};

struct ExtractionResult {
    QString preparedText;
    QList<ParagraphAttributeMap> paragraphMaps;
    QList<PlaceholderEntry> placeholders;
    QMap<qint64, InlineFormatRun> inlineFormatRuns;
    MarkerStyle markerStyle = MarkerStyle::angleBracket;
    // One per paragraph break: true where the source had U+2028.
    QList<bool> softSeparators;
    QMap<qint64, ImageAttachmentBlob> imageAttachments;

    friend bool operator==(const ExtractionResult&, const ExtractionResult&) = default;
};

struct TranslationResult {
    AttributedText attributedString;
    QString plainText;
    std::optional<QByteArray> rtfData;
    std::optional<QByteArray> annotationsData;
};

} // namespace penwick
