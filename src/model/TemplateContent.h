#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

// The six content fields of a template, carried between the store, the editors, the importer and
// the pasteboard. Texts compare by canonical equivalence; an absent field equals only an absent
// field, so absent and empty differ.
struct TemplateContent {
    QString body;
    std::optional<QByteArray> richBody;
    std::optional<QByteArray> richBodyJSON;
    std::optional<QString> richBodyHTML;
    std::optional<QByteArray> richBodyOriginal;
    std::optional<QByteArray> annotationsData;

    friend bool operator==(const TemplateContent& a, const TemplateContent& b);
};

} // namespace penwick
