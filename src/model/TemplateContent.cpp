#include "model/TemplateContent.h"

namespace penwick {

namespace {

bool canonicallyEqual(const QString& a, const QString& b) {
    return a == b ||
           a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool canonicallyEqual(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || canonicallyEqual(*a, *b));
}

} // namespace

bool operator==(const TemplateContent& a, const TemplateContent& b) {
    return canonicallyEqual(a.body, b.body) && a.richBody == b.richBody &&
           a.richBodyJSON == b.richBodyJSON && canonicallyEqual(a.richBodyHTML, b.richBodyHTML) &&
           a.richBodyOriginal == b.richBodyOriginal && a.annotationsData == b.annotationsData;
}

} // namespace penwick
