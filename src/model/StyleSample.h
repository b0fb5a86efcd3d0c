#pragma once

#include "platform/store/PersistentModel.h"
#include "platform/text/AttributedText.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class Style;

// One sample of the user's writing, kept as an RTF document.
class StyleSample final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        StyleRef,
        BodyData,
        SortOrder,
        CreatedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    StyleSample();

    static std::shared_ptr<StyleSample> create(const std::shared_ptr<Style>& style,
                                               const QByteArray& bodyData, qint64 sortOrder);

    std::shared_ptr<Style> style() const;
    void setStyle(const std::shared_ptr<Style>& value);
    QByteArray bodyData() const { return bytes(BodyData); }
    void setBodyData(const QByteArray& value) { setValue(BodyData, value); }
    qint64 sortOrder() const { return integer(SortOrder); }
    void setSortOrder(qint64 value) { setValue(SortOrder, value); }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }

    // The sample as text: `bodyData` read as RTF; empty when there is none or it is no RTF.
    AttributedText attributedText() const;
    // Stores `text` as RTF in `bodyData`; the previous body stays when it cannot be written.
    void setAttributedText(const AttributedText& text);
};

} // namespace penwick
