#pragma once

#include "helper/HelperWickTypes.h"

namespace penwick {

class SnippetStore;

// Save-as-template's keyword check over the snippet service's keyword cache: a keyword is taken
// when the cache holds it for any template. Holds the store weakly; once it is gone no keyword
// counts as taken.
KeywordInUseCheck snippetKeywordCheck(SnippetStore& store);

} // namespace penwick
