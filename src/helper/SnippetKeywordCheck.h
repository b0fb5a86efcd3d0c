#pragma once

#include "helper/HelperWickTypes.h"

#include <memory>

namespace penwick {

class TemplateStore;

// Save-as-template's keyword check: a keyword is taken when a template of the workspace's store
// holds it. The store is what the snippet keyword cache is built from, and it is current even
// while expansion is off and the cache is not kept up to date. Holds the store weakly; once it is
// gone no keyword counts as taken.
KeywordInUseCheck snippetKeywordCheck(std::weak_ptr<TemplateStore> store);

} // namespace penwick
