#pragma once

#include "platform/text/TextRange.h"

#include <QStringList>
#include <QVariant>

namespace penwick {

class TextStorage;

// The only link schemes the editor keeps or opens, compared in lower case.
const QStringList& allowedLinkSchemes();

// The scheme of a link value (QUrl, or text that parses as a URL), lower-cased; "unknown" when
// the value is neither or has no scheme.
QString linkScheme(const QVariant& value);
bool isAllowedLink(const QVariant& value);

struct StrippedLinks {
    int count = 0;
    QStringList schemes; // in text order, repeats kept
};

// Removes the link attribute from every run in `range` whose scheme is not allowed, in one batch;
// the text stays. A range that is empty or reaches past the text does nothing.
StrippedLinks stripDisallowedLinks(TextStorage& storage, TextRange range);
// The same over a whole document just loaded, with one warning line naming how many links went
// and their schemes when any did.
StrippedLinks stripDisallowedLinksOnLoad(TextStorage& storage);

} // namespace penwick
