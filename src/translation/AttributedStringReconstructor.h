#pragma once

#include "translation/MarkerText.h"

#include <QColor>
#include <QList>
#include <QString>

namespace penwick {

// Rebuilds rich text from the marker-annotated text a translator or a model returned and the
// extraction of the source. Markers that came back lost, doubled, left open or emptied degrade to
// an approximate span or to no formatting; tokens whose entry is unknown stay as text; it never
// fails.
//
// Tokens are put back in one pass over each rebuilt paragraph, after its markers are read, so text
// a token stands for (a mention's label, a literal "<pw1>", a code block's source) is never read
// again as a marker or token. Restored text takes the formatting of the token it replaces.
class AttributedStringReconstructor {
public:
    AttributedStringReconstructor() = delete;

    // One inline run placed on a rebuilt paragraph, relative to the paragraph's start.
    struct FormatRange {
        TextRange range;
        InlineFormatRun run;
    };

    struct ParsedMarkers {
        QString text;
        QList<FormatRange> ranges;
    };

    static TranslationResult reconstruct(const QString& translated,
                                         const ExtractionResult& extraction);

    // The paragraph without its run markers, and the spans of the runs that came back: closed
    // pairs in the order of their closing markers, then the approximate spans of runs left open.
    static ParsedMarkers parseMarkers(const QString& paragraph,
                                      const QMap<qint64, InlineFormatRun>& runs, MarkerStyle style);

    // The run's place in a text of `length` units, from the fractions recorded at extraction.
    static TextRange proportionalRange(const InlineFormatRun& run, qsizetype length);

    // The system font of 13 points at regular weight, and the text colour #1D1D1F.
    static TextFont baseFont();
    static QColor defaultTextColor();
    // Levels 1 to 6 have their own size and weight; any other level gives the base font.
    static TextFont headingFont(qint64 level);
    static TextFont codeFont();
};

} // namespace penwick
