#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace penwick {

// What kind of personal data a finding is. The raw value of each case is its name.
enum class PIICategory {
    personName,
    organizationName,
    placeName,
    email,
    phoneNumber,
    address,
    date,
    url,
    ssn,
    creditCard,
    ipAddress,
    iban,
};

namespace PIICategories {
// Every case, in declaration order.
const QList<PIICategory>& all();
QString rawValue(PIICategory category);
// Nothing for a name that is none of the cases.
std::optional<PIICategory> fromRawValue(const QString& raw);
// The translucent colour a finding of the category is highlighted in: names, contact details
// and identifiers each have their own.
QColor highlightColor(PIICategory category);
} // namespace PIICategories

inline size_t qHash(PIICategory category, size_t seed = 0) {
    return qHash(PIICategories::rawValue(category), seed);
}

} // namespace penwick
