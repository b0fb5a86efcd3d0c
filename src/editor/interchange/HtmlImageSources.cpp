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

} // namespace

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
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_IMG) {
            const auto tag = document.startTagSource(node);
            // An image whose tag is not where the parser says cannot be vetted.
            if (!tag)
                return std::nullopt;
            Image image{tag->start, tag->length, {}, -1};
            const GumboVector& attributes = node->v.element.attributes;
            for (unsigned i = 0; i < attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
                if (!isPlainName(attribute->name))
                    continue;
                if (qstrcmp(attribute->name, "src") == 0)
                    image.srcAttribute = image.attributes.size();
                image.attributes.append(
                    {QByteArray(attribute->name), QString::fromUtf8(attribute->value)});
            }
            out.m_images.push_back(std::move(image));
        }
        if (const GumboVector* children = ParsedHtml::children(node)) {
            // Last child first, so the document comes off the stack in order.
            for (unsigned i = children->length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
        }
    }
    // In the order they were written: the parser moves some elements elsewhere in the tree.
    std::sort(out.m_images.begin(), out.m_images.end(),
              [](const Image& a, const Image& b) { return a.tagStart < b.tagStart; });
    qsizetype previousEnd = 0;
    for (const Image& image : out.m_images) {
        if (image.tagStart < previousEnd)
            return std::nullopt;
        previousEnd = image.tagStart + image.tagLength;
        out.m_sources.append(image.srcAttribute >= 0 ? image.attributes[image.srcAttribute].second
                                                     : QString());
    }
    return out;
}

void HtmlImageSources::replace(qsizetype index, const QString& value) {
    if (index < 0 || index >= qsizetype(m_images.size()))
        return;
    Image& image = m_images[size_t(index)];
    if (image.srcAttribute < 0) {
        image.srcAttribute = image.attributes.size();
        image.attributes.append({QByteArrayLiteral("src"), value});
    } else {
        image.attributes[image.srcAttribute].second = value;
    }
    m_sources[index] = value;
}

QString HtmlImageSources::html() const {
    QByteArray out;
    out.reserve(m_source.size());
    qsizetype copied = 0;
    for (const Image& image : m_images) {
        out.append(QByteArrayView(m_source).sliced(copied, image.tagStart - copied));
        QString tag = QStringLiteral("<img");
        for (const auto& [name, value] : image.attributes)
            tag += u' ' + QString::fromLatin1(name) + QStringLiteral("=\"") + escaped(value) + u'"';
        tag += u'>';
        out.append(tag.toUtf8());
        copied = image.tagStart + image.tagLength;
    }
    out.append(QByteArrayView(m_source).sliced(copied));
    return QString::fromUtf8(out);
}

} // namespace penwick
