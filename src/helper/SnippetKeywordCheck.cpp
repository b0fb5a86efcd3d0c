#include "helper/SnippetKeywordCheck.h"

#include "expansion/SnippetStore.h"

#include <QPointer>

namespace penwick {

KeywordInUseCheck snippetKeywordCheck(SnippetStore& store) {
    QPointer<SnippetStore> weak(&store);
    return [weak](const QString& keyword) { return weak && weak->matcher.isKeywordInUse(keyword); };
}

} // namespace penwick
