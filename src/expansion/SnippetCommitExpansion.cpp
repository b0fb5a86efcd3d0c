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

Task<void> SnippetExpander::commitExpansion(SnippetMatcher::SnippetEntry entry, QString typedText) {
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
            co_return;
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
                co_return;
        } catch (const std::exception& error) {
            if (!life.lock())
                co_return;
            Log::error(snippets, QStringLiteral("Snippet expansion failed"), LogError(error),
                       {{QStringLiteral("error"), LogError(error).description()}});
        }
    }
    if (m_c.typing) {
        auto releasing = m_c.typing->release(landed ? QString() : deleted);
        co_await releasing;
        if (!life.lock())
            co_return;
    }
    m_isExpanding = false;
    m_c.tapState->setExpanding(false);
    if (!landed) {
        if (erase) {
            Log::warning(snippets, QStringLiteral("Snippet was not typed — the typed text is back"),
                         {{QStringLiteral("template"), snippetLogId(entry)}});
            if (pasteService && pasteService->tellUser)
                pasteService->tellUser(
                    QStringLiteral("Couldn't type the template: the keyword is back"));
        }
        co_return;
    }
    m_c.store->recordUsage(entry.persistentModelID);
    finishUse(entry, QStringLiteral("auto_expand"), deleteCount - 2);
    Log::info(snippets, QStringLiteral("Snippet expanded successfully"),
              {{QStringLiteral("template"), snippetLogId(entry)},
               {QStringLiteral("through"), QStringLiteral("input method")}});
}

} // namespace penwick
