#pragma once

#include <QList>
#include <QString>

namespace penwick {

// A language the translate screens offer as a target: its id ("pt-BR"), English name and flag.
struct TranslationLanguage {
    QString id;
    QString name;
    QString flag;

    friend bool operator==(const TranslationLanguage&, const TranslationLanguage&) = default;

    // The 43 target languages, in the order the screens list them by default.
    static const QList<TranslationLanguage>& all();
};

} // namespace penwick
