#include "model/StyleSample.h"

#include "model/Style.h"
#include "platform/text/RichTextPackage.h"
#include "platform/text/Rtf.h"

namespace penwick {

StyleSample::StyleSample() : PersistentModel(entityDescription()) {}

const EntityDescription& StyleSample::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("StyleSample"),
        {
            P::toOne(QStringLiteral("style"), &Style::entityDescription, QStringLiteral("samples")),
            P::attribute(QStringLiteral("bodyData"), AttributeType::Bytes,
                         StoreDefaults::constant(QByteArray("", 0))),
            P::attribute(QStringLiteral("sortOrder"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
        },
        [] { return std::make_shared<StyleSample>(); });
    return entity;
}

std::shared_ptr<StyleSample> StyleSample::create(const std::shared_ptr<Style>& style,
                                                 const QByteArray& bodyData, qint64 sortOrder) {
    auto s = std::make_shared<StyleSample>();
    s->setStyle(style);
    s->setBodyData(bodyData);
    s->setSortOrder(sortOrder);
    s->setCreatedAt(ModelClock::now());
    return s;
}

std::shared_ptr<Style> StyleSample::style() const {
    return relatedOneAs<Style>(StyleRef);
}

void StyleSample::setStyle(const std::shared_ptr<Style>& value) {
    setRelatedOne(StyleRef, value);
}

AttributedText StyleSample::attributedText() const {
    const QByteArray body = bodyData();
    if (body.isEmpty()) {
        return {};
    }
    // An edited sample holding an image is stored in the image-carrying package.
    return RichTextPackage::readAny(body).value_or(AttributedText());
}

void StyleSample::setAttributedText(const AttributedText& text) {
    const QByteArray rtf = RtfWriter::write(text);
    if (!rtf.isEmpty()) {
        setBodyData(rtf);
    }
}

} // namespace penwick
