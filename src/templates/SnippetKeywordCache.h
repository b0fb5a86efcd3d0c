#pragma once

namespace penwick {

class Template;

// The snippet keyword cache of text expansion, as the template store keeps it in step: after a
// template's content or keyword was saved, the cache drops what pointed at the template and
// enters its current keyword when the keyword is valid and free. Never fails.
class SnippetKeywordCache {
public:
    virtual ~SnippetKeywordCache() = default;
    virtual void updateCache(const Template& item) = 0;
};

} // namespace penwick
