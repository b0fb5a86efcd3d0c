#include "platform/pasteboard/PasteboardItem.h"

namespace penwick {

void PasteboardItem::set(const QString& type, QByteArray data) {
    for (auto& flavour : m_flavours) {
        if (flavour.first == type) {
            flavour.second = std::move(data);
            return;
        }
    }
    m_flavours.append({type, std::move(data)});
}

std::optional<QByteArray> PasteboardItem::data(const QString& type) const {
    for (const auto& flavour : m_flavours) {
        if (flavour.first == type)
            return flavour.second;
    }
    return std::nullopt;
}

std::optional<QString> PasteboardItem::string() const {
    if (const auto bytes = data(PasteboardType::Plain))
        return QString::fromUtf8(*bytes);
    return std::nullopt;
}

QStringList PasteboardItem::types() const {
    QStringList out;
    for (const auto& flavour : m_flavours)
        out.append(flavour.first);
    return out;
}

qsizetype PasteboardItem::byteCount() const {
    qsizetype total = 0;
    for (const auto& flavour : m_flavours)
        total += flavour.second.size();
    return total;
}

} // namespace penwick
