#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace penwick {

// The image sources of an HTML document as the HTML parser finds them, and the document with
// them changed: the one way captured or pasted HTML has its images vetted before it goes on.
// The parser sees what a browser sees, so no way of writing a tag hides a source from it
// (unquoted values, a ">" inside an earlier attribute, entities, "<IMAGE>"), and text that
// only looks like a tag (a comment, a script) is left alone.
//
// Every image's start tag comes back written afresh from its parsed attributes, double-quoted
// and escaped, so every other reader parses it alike: a repeated src that browsers ignore but
// lenient readers take is gone. The rest of the document is passed on byte for byte.
class HtmlImageSources {
public:
    // Nothing when the parser refuses the document (too large, too deeply nested, too costly):
    // the caller must not pass that document on.
    static std::optional<HtmlImageSources> read(const QString& html);

    // The src of every img element, entities decoded, in the order the tags were written; ""
    // for one without.
    const QStringList& sources() const { return m_sources; }
    // Makes `value` the source of the image at `index` of sources().
    void replace(qsizetype index, const QString& value);
    // The document with every image's tag rewritten and the replaced sources in place.
    QString html() const;

private:
    struct Image {
        qsizetype tagStart = 0; // byte range of the start tag in m_source
        qsizetype tagLength = 0;
        QList<std::pair<QByteArray, QString>> attributes; // name, decoded value
        qsizetype srcAttribute = -1;                      // its index in attributes
    };

    QByteArray m_source; // UTF-8
    std::vector<Image> m_images;
    QStringList m_sources;
};

} // namespace penwick
