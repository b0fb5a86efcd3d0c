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
// only looks like a tag (a comment, a script) is left alone. A source is every address a
// browser may load a picture from: an img's src and each candidate of its srcset, each
// candidate of a source element's srcset, and an SVG image's href or xlink:href.
//
// Every such element's start tag comes back written afresh from its parsed attributes,
// double-quoted and escaped, so every other reader parses it alike: a repeated src that
// browsers ignore but lenient readers take is gone. The rest of the document is passed on byte
// for byte.
class HtmlImageSources {
public:
    enum class Kind { src, srcsetCandidate, href };

    // Nothing when the parser refuses the document (too large, too deeply nested, too costly):
    // the caller must not pass that document on.
    static std::optional<HtmlImageSources> read(const QString& html);

    // Every source, entities decoded, in the order written; "" for an img without a src.
    const QStringList& sources() const { return m_sources; }
    Kind kind(qsizetype index) const { return m_references[size_t(index)].kind; }
    // Makes `value` the source at `index` of sources(); "" drops a srcset candidate.
    void replace(qsizetype index, const QString& value);
    // The document with every image's tag rewritten and the replaced sources in place.
    QString html() const;

private:
    struct Candidate {
        QString url;
        QString descriptor; // "2x", "480w" or ""
    };
    struct Element {
        qsizetype tagStart = 0; // byte range of the start tag in m_source
        qsizetype tagLength = 0;
        QByteArray name;          // as written again: "img", "source" or "image"
        bool selfClosing = false; // kept for SVG, where it ends the element
        QList<std::pair<QByteArray, QString>> attributes; // name, decoded value
        qsizetype srcsetAttribute = -1;                   // its value comes from candidates
        QList<Candidate> candidates;
    };
    struct Reference {
        size_t element;
        Kind kind;
        qsizetype attribute; // index in the element's attributes; -1 for a src not written
        qsizetype candidate; // for srcset candidates
    };

    static QList<Candidate> parseSrcset(const QString& value);

    QByteArray m_source; // UTF-8
    std::vector<Element> m_elements;
    std::vector<Reference> m_references;
    QStringList m_sources;
};

} // namespace penwick
