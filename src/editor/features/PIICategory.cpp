#include "editor/features/PIICategory.h"

namespace penwick::PIICategories {

const QList<PIICategory>& all() {
    static const QList<PIICategory> categories{
        PIICategory::personName,  PIICategory::organizationName,
        PIICategory::placeName,   PIICategory::email,
        PIICategory::phoneNumber, PIICategory::address,
        PIICategory::date,        PIICategory::url,
        PIICategory::ssn,         PIICategory::creditCard,
        PIICategory::ipAddress,   PIICategory::iban,
    };
    return categories;
}

QString rawValue(PIICategory category) {
    switch (category) {
    case PIICategory::personName:
        return QStringLiteral("personName");
    case PIICategory::organizationName:
        return QStringLiteral("organizationName");
    case PIICategory::placeName:
        return QStringLiteral("placeName");
    case PIICategory::email:
        return QStringLiteral("email");
    case PIICategory::phoneNumber:
        return QStringLiteral("phoneNumber");
    case PIICategory::address:
        return QStringLiteral("address");
    case PIICategory::date:
        return QStringLiteral("date");
    case PIICategory::url:
        return QStringLiteral("url");
    case PIICategory::ssn:
        return QStringLiteral("ssn");
    case PIICategory::creditCard:
        return QStringLiteral("creditCard");
    case PIICategory::ipAddress:
        return QStringLiteral("ipAddress");
    case PIICategory::iban:
        return QStringLiteral("iban");
    }
    return {};
}

std::optional<PIICategory> fromRawValue(const QString& raw) {
    for (PIICategory category : all()) {
        if (rawValue(category) == raw)
            return category;
    }
    return std::nullopt;
}

QColor highlightColor(PIICategory category) {
    switch (category) {
    case PIICategory::personName:
    case PIICategory::organizationName:
    case PIICategory::placeName:
        return QColor::fromRgbF(0.96f, 0.87f, 0.7f, 0.45f);
    case PIICategory::email:
    case PIICategory::phoneNumber:
    case PIICategory::address:
    case PIICategory::date:
    case PIICategory::url:
        return QColor::fromRgbF(1.0f, 0.9f, 0.6f, 0.4f);
    case PIICategory::ssn:
    case PIICategory::creditCard:
    case PIICategory::ipAddress:
    case PIICategory::iban:
        break;
    }
    return QColor::fromRgbF(1.0f, 0.8f, 0.5f, 0.5f);
}

} // namespace penwick::PIICategories
