// Apart from SnippetExpander.cpp: the expansion that types the template through the input
// method instead of pasting it.
#include "expansion/SnippetExpander.h"

#include "expansion/SnippetStore.h"
#include "expansion/SnippetTapState.h"
#include "expansion/TypingHold.h"
#include "logging/Log.h"
#include "model/TemplateContent.h"
#include "platform/input/KeyInjector.h"
#include "templates/TemplateStore.h"

namespace penwick {

Task<std::optional<SnippetMatcher::Match>>
SnippetExpander::commitExpansion(SnippetMatcher::SnippetEntry entry, QString typedText) {
    constexpr auto snippets = Log::Category::snippets;
    std::weak_ptr<int> life = m_life;
    QString text = TemplateStore::plainBody(contentOf(entry));
    if (text.isEmpty())
        text = entry.title;
    const int deleteCount = characterCount(typedText);
    std::optional<int> erase = deleteCount;
    if (m_c.typing) {
        // Named: g++ 12 destroys a temporary in a co_await expression twice.
        auto counting = m_c.typing->charactersToErase();
        erase = co_await counting;
        if (!life.lock())
            co_return std::nullopt;
    }
    // What our erasing took of the keyword, typed again where the text does not land.
    QString deleted;
    bool landed = false;
    if (!erase) {
        Log::info(snippets,
                  QStringLiteral("The keyword changed before it was replaced — not expanding"));
    } else {
        try {
            sendBackspaces(*erase);
            deleted = m_c.typing ? m_c.typing->erasedKeyword() : typedText;
            auto committing = m_c.injector->commitText(text);
            landed = co_await committing;
            if (!life.lock())
                co_return std::nullopt;
        } catch (const std::exception& error) {
            if (!life.lock())
                co_return std::nullopt;
            Log::error(snippets, QStringLiteral("Snippet expansion failed"), LogError(error),
                       {{QStringLiteral("error"), LogError(error).description()}});
        }
    }
    // The keys typed meanwhile follow, through the matcher: the first keyword they end is the
    // next to expand.
    auto releasing = releaseTypedKeys(landed ? QString() : deleted);
    const std::optional<SnippetMatcher::Match> next = co_await releasing;
    if (!life.lock())
        co_return std::nullopt;
    if (!landed) {
        if (erase) {
            Log::warning(snippets, QStringLiteral("Snippet was not typed — the typed text is back"),
                         {{QStringLiteral("template"), snippetLogId(entry)}});
            if (m_c.pasteService && m_c.pasteService->tellUser)
                m_c.pasteService->tellUser(
                    QStringLiteral("Couldn't type the template: the keyword is back"));
        }
        co_return next;
    }
    m_c.store->recordUsage(entry.persistentModelID);
    finishUse(entry, QStringLiteral("auto_expand"), deleteCount - 2);
    Log::info(snippets, QStringLiteral("Snippet expanded successfully"),
              {{QStringLiteral("template"), snippetLogId(entry)},
               {QStringLiteral("through"), QStringLiteral("input method")}});
    co_return next;
}

} // namespace penwick
