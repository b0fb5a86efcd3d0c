#include "editor/interchange/HtmlImageSources.h"

#include "editor/interchange/InterchangeLimits.h"
#include "editor/interchange/ParsedHtml.h"

#include <QRegularExpression>

#include <algorithm>

namespace penwick {

namespace {

// Attribute names an image's tag is written again with; anything stranger has no meaning for
// an image and could read differently elsewhere.
bool isPlainName(const char* name) {
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9_:.-]{1,64}$"));
    return plain.match(QLatin1String(name)).hasMatch();
}

QString escaped(QString value) {
    value.replace(u'&', QLatin1String("&amp;"));
    value.replace(u'"', QLatin1String("&quot;"));
    value.replace(u'\'', QLatin1String("&#39;"));
    value.replace(u'<', QLatin1String("&lt;"));
    value.replace(u'>', QLatin1String("&gt;"));
    return value;
}

// An address as a srcset candidate holds it: white space would end it and a comma at its end
// would be taken for the separator, so a reader would see another address.
QString asCandidateUrl(QString url) {
    for (qsizetype i = url.size() - 1; i >= 0; --i) {
        if (url[i].isSpace())
            url.replace(i, 1, QStringLiteral("%20"));
    }
    qsizetype commas = 0;
    while (url.endsWith(u',')) {
        url.chop(1);
        ++commas;
    }
    return url + QStringLiteral("%2C").repeated(commas);
}

// The name an attribute is written again with: the parser keeps only the local name of an
// xlink attribute in SVG.
QByteArray writtenName(const GumboAttribute& attribute) {
    if (attribute.attr_namespace == GUMBO_ATTR_NAMESPACE_XLINK &&
        qstrcmp(attribute.name, "href") == 0)
        return QByteArrayLiteral("xlink:href");
    return QByteArray(attribute.name);
}

// The name an element that loads pictures is written again with; nothing for the rest.
std::optional<QByteArray> imageElementName(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT)
        return std::nullopt;
    const GumboElement& element = node->v.element;
    if (element.tag_namespace == GUMBO_NAMESPACE_HTML) {
        if (element.tag == GUMBO_TAG_IMG)
            return QByteArrayLiteral("img");
        if (element.tag == GUMBO_TAG_SOURCE)
            return QByteArrayLiteral("source");
    }
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG && element.tag == GUMBO_TAG_IMAGE)
        return QByteArrayLiteral("image");
    return std::nullopt;
}

} // namespace

// A srcset as browsers split it: candidates apart by commas, each an address up to white space
// (its trailing commas not its own) and a descriptor up to a comma outside parentheses.
QList<HtmlImageSources::Candidate> HtmlImageSources::parseSrcset(const QString& value) {
    QList<Candidate> out;
    const qsizetype n = value.size();
    qsizetype at = 0;
    while (at < n) {
        while (at < n && (value[at].isSpace() || value[at] == u','))
            ++at;
        if (at >= n)
            break;
        const qsizetype urlStart = at;
        while (at < n && !value[at].isSpace())
            ++at;
        QString url = value.mid(urlStart, at - urlStart);
        Candidate candidate;
        if (url.endsWith(u',')) {
            while (url.endsWith(u','))
                url.chop(1);
        } else {
            const qsizetype descriptorStart = at;
            int depth = 0;
            while (at < n && (depth > 0 || value[at] != u',')) {
                depth += value[at] == u'(' ? 1 : value[at] == u')' && depth > 0 ? -1 : 0;
                ++at;
            }
            candidate.descriptor = value.mid(descriptorStart, at - descriptorStart).simplified();
        }
        candidate.url = url;
        if (!url.isEmpty())
            out.append(candidate);
    }
    return out;
}

std::optional<HtmlImageSources> HtmlImageSources::read(const QString& html) {
    HtmlImageSources out;
    out.m_source = html.toUtf8();
    if (out.m_source.size() > InterchangeLimits::maxInputBytes)
        return std::nullopt;
    auto parsed = ParsedHtml::parse(out.m_source, InterchangeLimits::htmlParseLimits());
    if (std::holds_alternative<QString>(parsed))
        return std::nullopt;
    const ParsedHtml& document = *std::get<std::unique_ptr<ParsedHtml>>(parsed);
    // Walked with a stack of its own: the tree may be hundreds of levels deep.
    std::vector<const GumboNode*> pending{document.document()};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        if (const auto name = imageElementName(node)) {
            const auto tag = document.startTagSource(node);
            // An image whose tag is not where the parser says cannot be vetted.
            if (!tag)
                return std::nullopt;
            Element element{tag->start, tag->length, *name, false, {}, -1, {}};
            const QByteArrayView written =
                QByteArrayView(out.m_source).sliced(tag->start, tag->length);
            element.selfClosing = *name == "image" && written.endsWith("/>");
            const GumboVector& attributes = node->v.element.attributes;
            for (unsigned i = 0; i < attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
                if (!isPlainName(attribute->name))
                    continue;
                element.attributes.append(
                    {writtenName(*attribute), QString::fromUtf8(attribute->value)});
            }
            out.m_elements.push_back(std::move(element));
        }
        if (const GumboVector* children = ParsedHtml::children(node)) {
            // Last child first, so the document comes off the stack in order.
            for (unsigned i = children->length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
        }
    }
    // In the order they were written: the parser moves some elements elsewhere in the tree.
    std::sort(out.m_elements.begin(), out.m_elements.end(),
              [](const Element& a, const Element& b) { return a.tagStart < b.tagStart; });
    qsizetype previousEnd = 0;
    for (size_t e = 0; e < out.m_elements.size(); ++e) {
        Element& element = out.m_elements[e];
        if (element.tagStart < previousEnd)
            return std::nullopt;
        previousEnd = element.tagStart + element.tagLength;
        const auto add = [&](Kind kind, qsizetype attribute, qsizetype candidate,
                             const QString& value) {
            out.m_references.push_back({e, kind, attribute, candidate});
            out.m_sources.append(value);
        };
        bool hasSrc = false;
        for (qsizetype a = 0; a < element.attributes.size(); ++a) {
            const auto& [name, value] = element.attributes[a];
            if (name == "src" && element.name == "img") {
                hasSrc = true;
                add(Kind::src, a, -1, value);
            } else if (name == "srcset" && element.name != "image") {
                element.srcsetAttribute = a;
                element.candidates = parseSrcset(value);
                for (qsizetype c = 0; c < element.candidates.size(); ++c)
                    add(Kind::srcsetCandidate, a, c, element.candidates[c].url);
            } else if ((name == "href" || name == "xlink:href") && element.name == "image") {
                add(Kind::href, a, -1, value);
            }
        }
        if (element.name == "img" && !hasSrc)
            add(Kind::src, -1, -1, QString());
    }
    return out;
}

void HtmlImageSources::replace(qsizetype index, const QString& value) {
    if (index < 0 || index >= m_sources.size())
        return;
    Reference& reference = m_references[size_t(index)];
    Element& element = m_elements[reference.element];
    if (reference.kind == Kind::srcsetCandidate) {
        element.candidates[reference.candidate].url = value;
    } else if (reference.attribute < 0) {
        reference.attribute = element.attributes.size();
        element.attributes.append({QByteArrayLiteral("src"), value});
    } else {
        element.attributes[reference.attribute].second = value;
    }
    m_sources[index] = value;
}

QString HtmlImageSources::html() const {
    QByteArray out;
    out.reserve(m_source.size());
    qsizetype copied = 0;
    for (const Element& element : m_elements) {
        out.append(QByteArrayView(m_source).sliced(copied, element.tagStart - copied));
        QString tag = u'<' + QString::fromLatin1(element.name);
        for (qsizetype a = 0; a < element.attributes.size(); ++a) {
            QString value = element.attributes[a].second;
            if (a == element.srcsetAttribute) {
                QStringList kept;
                for (const Candidate& candidate : element.candidates) {
                    if (candidate.url.isEmpty())
                        continue;
                    const QString url = asCandidateUrl(candidate.url);
                    kept.append(candidate.descriptor.isEmpty() ? url
                                                               : url + u' ' + candidate.descriptor);
                }
                // A srcset left with nothing is no srcset.
                if (kept.isEmpty())
                    continue;
                value = kept.join(QStringLiteral(", "));
            }
            tag += u' ' + QString::fromLatin1(element.attributes[a].first) + QStringLiteral("=\"") +
                   escaped(value) + u'"';
        }
        tag += element.selfClosing ? QStringLiteral("/>") : QStringLiteral(">");
        out.append(tag.toUtf8());
        copied = element.tagStart + element.tagLength;
    }
    out.append(QByteArrayView(m_source).sliced(copied));
    return QString::fromUtf8(out);
}

} // namespace penwick
