#include "expansion/SnippetExpander.h"
#include "foundation/Graphemes.h"

#include "crossapp/PasteService.h"
#include "crossapp/TemplateFormatting.h"
#include "expansion/SnippetStore.h"
#include "expansion/SnippetTapState.h"
#include "expansion/TypingHold.h"
#include "foundation/UserDefaults.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "model/TemplateContent.h"
#include "platform/input/InputError.h"
#include "platform/input/KeyGrabber.h"
#include "platform/input/KeyInjector.h"
#include "platform/input/PWKeyCombo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "settings/ActivationTracker.h"
#include "settings/Preferences.h"
#include "settings/TextUtilities.h"

#include <QScopeGuard>

namespace penwick {

namespace {

constexpr auto snippets = Log::Category::snippets;

bool isPanelKeyCode(int virtualKey) {
    return virtualKey == VirtualKey::Return || virtualKey == VirtualKey::Tab ||
           virtualKey == VirtualKey::Escape || virtualKey == VirtualKey::DownArrow ||
           virtualKey == VirtualKey::UpArrow;
}

// The panel goes up once its keys are taken, where taking them takes a while.
SnippetSuggestionPanel::Environment panelEnvironment(SnippetSuggestionPanel::Environment panel,
                                                     QPointer<KeyGrabber> keys) {
    if (!panel.keysPending && keys)
        panel.keysPending = [keys] { return keys && keys->grabsPending(); };
    return panel;
}

} // namespace

SnippetExpander::SnippetExpander(Collaborators collaborators, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)),
      m_panel(
          std::make_unique<SnippetSuggestionPanel>(panelEnvironment(m_c.panel, m_c.panelKeys))) {
    if (m_c.panelKeys) {
        connect(m_c.panelKeys, &KeyGrabber::pressed, this,
                [this](const KeyChord& chord, bool) { onPanelKey(chord.virtualKey); });
    }
    // On screen from here on, its keys taken.
    connect(m_panel.get(), &SnippetSuggestionPanel::placed, this, [](const QRect& geometry) {
        Log::debug(snippets, QStringLiteral("Suggestion panel placed"),
                   {{QStringLiteral("x"), QString::number(geometry.x())},
                    {QStringLiteral("y"), QString::number(geometry.y())}});
    });
}

const QList<KeyChord>& SnippetExpander::panelChords() {
    static const QList<KeyChord> chords = {
        {VirtualKey::Return, {}},    {VirtualKey::Tab, {}},     {VirtualKey::Escape, {}},
        {VirtualKey::DownArrow, {}}, {VirtualKey::UpArrow, {}},
    };
    return chords;
}

bool SnippetExpander::isPanelKey(int virtualKey) {
    return isPanelKeyCode(virtualKey);
}

void SnippetExpander::onPanelKey(int virtualKey) {
    // The grab delivers the key here and nowhere else; the key observation ignores it.
    if (!m_panel->isVisible() || m_isExpanding)
        return;
    switch (virtualKey) {
    case VirtualKey::Return:
    case VirtualKey::Tab:
        confirmSuggestion();
        break;
    case VirtualKey::Escape:
        dismissSuggestions();
        break;
    case VirtualKey::DownArrow:
        selectNextSuggestion();
        break;
    case VirtualKey::UpArrow:
        selectPreviousSuggestion();
        break;
    default:
        break;
    }
}

SnippetExpander::~SnippetExpander() {
    cancelIdleExpansion();
    grabPanelKeys(false);
}

int SnippetExpander::characterCount(const QString& text) {
    return int(graphemeCount(text));
}

TemplateContent SnippetExpander::contentOf(const SnippetMatcher::SnippetEntry& entry) {
    TemplateContent content;
    content.body = entry.body;
    content.richBody = entry.richBody;
    content.richBodyJSON = entry.richBodyJSON;
    content.richBodyHTML = entry.richBodyHTML;
    content.annotationsData = entry.annotationsData;
    return content;
}

QString SnippetExpander::trigger() const {
    return m_c.store->matcher.triggerPrefix;
}

void SnippetExpander::cancelIdleExpansion() {
    if (m_idleTimer) {
        m_c.scheduler->cancel(*m_idleTimer);
        m_idleTimer.reset();
    }
}

void SnippetExpander::expand(const SnippetMatcher::SnippetEntry& entry, const QString& typedText) {
    if (!m_c.pasteService) {
        Log::error(snippets, QStringLiteral("PasteService not configured — cannot expand snippet"));
        return;
    }
    if (Preferences::snippetExpansionMode(*m_c.defaults) == SnippetExpansionMode::copyOnly) {
        copyOnly(entry);
        return;
    }
    if (copiesOnly()) {
        Log::warning(snippets, QStringLiteral("Keys cannot be sent to other programs (the session "
                                              "allows none, or the key injector is "
                                              "unavailable) — falling back to copy-only for "
                                              "this expansion"));
        copyOnly(entry);
        return;
    }
    m_isExpanding = true;
    m_c.tapState->setExpanding(true);
    // Every key observed from here on belongs to this expansion.
    if (m_c.typing)
        m_c.typing->arm(typedText, m_expandingFromPanel);
    m_expandingFromPanel = false;
    spawn([this, entry, typedText, life = std::weak_ptr<int>(m_life)]() -> Task<void> {
        if (life.lock())
            co_await autoExpand(entry, typedText);
    });
}

bool SnippetExpander::copiesOnly() const {
    return Preferences::snippetExpansionMode(*m_c.defaults) == SnippetExpansionMode::copyOnly ||
           !m_c.pasteService->canPasteIntoOtherApplications() || !m_c.injector ||
           !m_c.injector->isAvailable();
}

QString snippetLogId(const SnippetMatcher::SnippetEntry& entry) {
    return analyticsIdentifier(Template::entityDescription().name(), entry.persistentModelID.rowId);
}

Task<void> SnippetExpander::autoExpand(SnippetMatcher::SnippetEntry entry, QString typedText) {
    std::weak_ptr<int> life = m_life;
    std::optional<SnippetMatcher::Match> next = SnippetMatcher::Match{entry, typedText};
    while (next) {
        const SnippetMatcher::Match current = *std::exchange(next, std::nullopt);
        // Named: g++ 12 destroys a temporary in a co_await expression twice.
        auto once = expandOnce(current.entry, current.typedText);
        next = co_await once;
        if (!life.lock())
            co_return;
        if (!next)
            break;
        if (copiesOnly()) {
            // The keyword stays as typed; what still waits is typed after it.
            copyOnly(next->entry);
            next.reset();
            if (m_c.typing) {
                auto releasing = m_c.typing->release({}, [this](const InputEvent& key) {
                    if (const auto match = m_c.feedTypedKey ? m_c.feedTypedKey(key) : std::nullopt)
                        copyOnly(match->entry);
                    return false;
                });
                co_await releasing;
                if (!life.lock())
                    co_return;
            }
            break;
        }
        if (m_c.typing)
            m_c.typing->arm(next->typedText, false);
    }
    m_isExpanding = false;
    // Keys that waited for the matcher go to it before the tap state says the expansion is over:
    // one of them may start the next.
    if (m_c.expansionEnded)
        m_c.expansionEnded();
    if (!m_isExpanding)
        m_c.tapState->setExpanding(false);
}

Task<std::optional<SnippetMatcher::Match>>
SnippetExpander::expandOnce(SnippetMatcher::SnippetEntry entry, QString typedText) {
    std::weak_ptr<int> life = m_life;
    const int deleteCount = characterCount(typedText);
    Log::info(snippets, QStringLiteral("Expanding snippet (auto-expand)"),
              {{QStringLiteral("keywordLength"), QString::number(characterCount(typedText.mid(1)))},
               {QStringLiteral("template"), snippetLogId(entry)},
               {QStringLiteral("deleteCount"), QString::number(deleteCount)}});

    // A key taken by the panel's grab (the Return that confirmed a suggestion) holds the whole
    // keyboard until it is released: keys posted before that would reach no application.
    if (m_c.panelKeys && m_c.panelKeys->holdsKeyboard()) {
        const MonoTime deadline = deadlineAfter(m_c.scheduler->now(), PasteLandingWait);
        while (m_c.panelKeys->holdsKeyboard() && m_c.scheduler->now() < deadline) {
            auto pause = m_c.scheduler->sleep(std::chrono::milliseconds(5));
            co_await pause;
            if (!life.lock())
                co_return std::nullopt;
        }
    }

    if (m_c.typing) {
        auto finding = m_c.typing->findFocusedElement();
        co_await finding;
        if (!life.lock())
            co_return std::nullopt;
    }
    // What the user types from here on waits until the template is in.
    if (m_c.typing && !m_c.typing->hold())
        Log::info(snippets, QStringLiteral("The keyboard is held by another program — keys typed "
                                           "during the expansion reach the target as typed"));
    // A field that takes typed text gets a template without formatting typed as it stands, and
    // so does one a paste key cannot reach (its text-input protocol carries no formatting).
    if (m_c.injector->canCommitText() &&
        (!m_c.pasteService->carriesFormatting(contentOf(entry)) || !m_c.injector->pastesByKey())) {
        // Named: g++ 12 destroys a temporary in a co_await expression twice.
        auto committing = commitExpansion(std::move(entry), std::move(typedText));
        co_return co_await committing;
    }

    // The user's clipboard is saved here, and comes back once the target itself fetched the
    // template (a clipboard manager fetching it first does not count).
    const quint64 ticket = m_c.pasteService->beginPaste();
    // What our backspaces took of the keyword, typed again where the paste does not land.
    QString deleted;
    bool pasted = false;
    bool landed = false;
    try {
        // The template goes on the clipboard first, so the keystrokes that delete the keyword
        // and paste follow each other without a pause the user could type into.
        m_c.pasteService->copyTemplateContentToClipboard(contentOf(entry), entry.title);
        // In the target's own terms: what it holds since the keyword began.
        std::optional<int> erase = deleteCount;
        if (m_c.typing)
            erase = co_await m_c.typing->charactersToErase();
        if (!life.lock())
            co_return std::nullopt;
        if (!erase) {
            Log::info(snippets, QStringLiteral("The keyword changed before it was replaced — "
                                               "not expanding"));
            m_c.pasteService->abandonPaste(ticket);
        } else {
            // An X11 program under XWayland reads a Wayland clipboard once the compositor's
            // bridge has taken it: the keyword stays until then.
            auto bridged = m_c.pasteService->waitForPasteSelection();
            co_await bridged;
            if (!life.lock())
                co_return std::nullopt;
            // The keys that take the keyword away and the paste key in one posting (see
            // simulatePaste); a posting that fails posts nothing, and nothing was erased. Only
            // the hold knows where the erased characters lie: without it, Backspaces.
            const bool withinLine = m_c.typing && m_c.typing->erasesWithinLine();
            m_c.pasteService->simulatePaste(SoundFeedbackKind::snippet, {*erase, withinLine});
            deleted = m_c.typing ? m_c.typing->erasedKeyword() : typedText;
            if (*erase > 0)
                Log::debug(snippets, QStringLiteral("Sent backspaces"),
                           {{QStringLiteral("count"), QString::number(*erase)}});
            pasted = true;
            // A terminal that asks before it takes the text needs the keyboard for its question.
            const QMetaObject::Connection asking = QObject::connect(
                m_c.pasteService, &PasteService::confirmationShown, m_c.pasteService,
                [typing = m_c.typing, life, ticket](quint64 asked) {
                    if (asked != ticket || !typing || !life.lock())
                        return;
                    spawn([typing]() -> Task<void> {
                        auto releasing = typing->release();
                        co_await releasing;
                    });
                });
            const auto disconnect = qScopeGuard([asking] { QObject::disconnect(asking); });
            landed = co_await m_c.pasteService->finishPaste(ticket, AfterPaste::restoreClipboard,
                                                            PasteLandingWait);
            if (!life.lock())
                co_return std::nullopt;
        }
    } catch (const std::exception& error) {
        if (!life.lock())
            co_return std::nullopt;
        Log::error(snippets, QStringLiteral("Snippet expansion failed"), LogError(error),
                   {{QStringLiteral("error"), LogError(error).description()}});
        if (!pasted)
            m_c.pasteService->abandonPaste(ticket);
    }
    // The keys the user typed meanwhile follow the template; where it did not land, the keyword
    // comes back before them.
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto releasing = releaseTypedKeys(landed ? QString() : deleted);
    const std::optional<SnippetMatcher::Match> next = co_await releasing;
    if (!life.lock())
        co_return std::nullopt;

    if (!landed) {
        if (pasted)
            Log::warning(snippets,
                         QStringLiteral("Snippet was not pasted — the typed text is "
                                        "back and the template is on the clipboard"),
                         {{QStringLiteral("template"), snippetLogId(entry)}});
        co_return next;
    }
    m_c.store->recordUsage(entry.persistentModelID);
    finishUse(entry, QStringLiteral("auto_expand"), deleteCount - 2);
    Log::info(snippets, QStringLiteral("Snippet expanded successfully"),
              {{QStringLiteral("template"), snippetLogId(entry)}});
    co_return next;
}

Task<std::optional<SnippetMatcher::Match>> SnippetExpander::releaseTypedKeys(QString typeFirst) {
    std::optional<SnippetMatcher::Match> next;
    if (!m_c.typing)
        co_return next;
    std::weak_ptr<int> life = m_life;
    // As they are typed again, the keys go through the matcher: the first keyword they end
    // expands next, and the keys after it wait for that.
    const auto keywordEnd = [this, &next](const InputEvent& key) {
        if (m_c.feedTypedKey)
            next = m_c.feedTypedKey(key);
        return next.has_value();
    };
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto releasing = m_c.typing->release(std::move(typeFirst), keywordEnd);
    co_await releasing;
    if (!life.lock())
        co_return std::nullopt;
    co_return next;
}

void SnippetExpander::finishUse(const SnippetMatcher::SnippetEntry& entry, const QString& mode,
                                qint64 keywordLength) {
    if (m_c.activationTracker)
        m_c.activationTracker->complete(ActivationMilestone::textExpansionUsed);
    if (m_c.analyticsService) {
        m_c.analyticsService->track(
            AnalyticsEvent(analytics::snippetExpanded{.templateId = snippetLogId(entry),
                                                      .keywordLength = keywordLength,
                                                      .expansionMode = mode,
                                                      .bodyLength = characterCount(entry.body)}));
    }
}

void SnippetExpander::copyOnly(const SnippetMatcher::SnippetEntry& entry) {
    Log::info(snippets, QStringLiteral("Snippet matched (copy-only)"),
              {{QStringLiteral("template"), snippetLogId(entry)}});
    try {
        m_c.pasteService->copyTemplateContentToClipboard(contentOf(entry), entry.title);
    } catch (const std::exception& error) {
        Log::error(snippets, QStringLiteral("Failed to copy snippet to clipboard"), LogError(error),
                   {{QStringLiteral("error"), LogError(error).description()}});
        return;
    }
    if (showCopiedToast)
        showCopiedToast();
    m_c.store->recordUsage(entry.persistentModelID);
    finishUse(entry, QStringLiteral("copy_only"), characterCount(entry.title));
    Log::info(snippets, QStringLiteral("Snippet copied to clipboard"),
              {{QStringLiteral("template"), snippetLogId(entry)}});
}

void SnippetExpander::sendBackspaces(int count) {
    if (count <= 0)
        return;
    if (!m_c.injector || !m_c.injector->isAvailable()) {
        Log::error(snippets,
                   QStringLiteral("Cannot send backspaces: the X server offers no XTEST"));
        throw PasteError(PasteError::eventSourceCreationFailed);
    }
    try {
        m_c.injector->tap({VirtualKey::Delete, {}}, count);
    } catch (const InputError&) {
        throw PasteError(PasteError::eventCreationFailed);
    }
    Log::debug(snippets, QStringLiteral("Sent backspaces"),
               {{QStringLiteral("count"), QString::number(count)}});
}

void SnippetExpander::grabPanelKeys(bool grab) {
    if (!m_c.panelKeys)
        return;
    if (!grab) {
        // The observation stops leaving these keys to the grab first; then they are given back.
        m_c.tapState->setGrabbedKeys({});
        m_c.panelKeys->ungrabAll();
        return;
    }
    QList<int> held;
    for (const KeyChord& chord : panelChords()) {
        const KeyGrabber::GrabResult result = m_c.panelKeys->grab(chord);
        if (result == KeyGrabber::GrabResult::grabbed) {
            held.append(chord.virtualKey);
            continue;
        }
        // Said once a key: it is refused the same way at every keyword.
        if (m_refusedPanelKeys.contains(chord.virtualKey))
            continue;
        m_refusedPanelKeys.insert(chord.virtualKey);
        const QString key = PWKeyCombo{chord.virtualKey, 0}.linuxText();
        Log::warning(snippets,
                     QStringLiteral("Suggestion key %1 could not be taken — it reaches the "
                                    "application and ends the keyword there")
                         .arg(key),
                     {{QStringLiteral("key"), key},
                      {QStringLiteral("error"),
                       result == KeyGrabber::GrabResult::taken
                           ? QStringLiteral("BadAccess: another program holds it")
                           : QStringLiteral("the key is not on this keyboard map")}});
    }
    m_c.tapState->setGrabbedKeys(held);
}

void SnippetExpander::updateSuggestions() {
    const SnippetMatcher& matcher = m_c.store->matcher;
    if (!Preferences::snippetShowSuggestionPanel(*m_c.defaults) || !matcher.isCollecting ||
        matcher.buffer.size() < 2) {
        hideSuggestions();
        return;
    }
    const auto rows = matcher.candidates(SuggestionLimit);
    if (rows.isEmpty()) {
        hideSuggestions();
        return;
    }
    m_suggestions.clear();
    for (const auto& [keyword, entry] : rows)
        m_suggestions.append({keyword, keyword, entry.title});
    m_selected = std::min(m_selected, int(m_suggestions.size()) - 1);
    SnippetSuggestionMenu menu{m_suggestions, matcher.buffer, m_selected, trigger()};
    if (m_panel->isVisible()) {
        m_panel->updateSuggestions(menu);
        return;
    }
    m_selected = 0;
    menu.selectedIndex = 0;
    // The keys are taken before the observation thread is told, so a key it forwards as a
    // panel key never also reaches the application, and before the panel shows, which waits
    // for them.
    grabPanelKeys(true);
    m_panel->showSuggestions(menu);
    m_c.tapState->setPanelVisible(true);
    Log::debug(snippets, QStringLiteral("Suggestion panel shown"),
               {{QStringLiteral("matches"), QString::number(rows.size())}});
}

void SnippetExpander::hideSuggestions() {
    if (!m_panel->isVisible())
        return;
    // The observation thread stops treating panel keys first; then they are given back.
    m_c.tapState->setPanelVisible(false);
    grabPanelKeys(false);
    m_panel->hide();
    m_suggestions.clear();
    m_selected = 0;
    Log::debug(snippets, QStringLiteral("Suggestion panel hidden"));
}

void SnippetExpander::selectPreviousSuggestion() {
    if (m_suggestions.isEmpty())
        return;
    const int count = int(m_suggestions.size());
    m_selected = (m_selected - 1 + count) % count;
    m_panel->updateSuggestions({m_suggestions, m_c.store->matcher.buffer, m_selected, trigger()});
}

void SnippetExpander::selectNextSuggestion() {
    if (m_suggestions.isEmpty())
        return;
    const int count = int(m_suggestions.size());
    m_selected = (m_selected + 1) % count;
    m_panel->updateSuggestions({m_suggestions, m_c.store->matcher.buffer, m_selected, trigger()});
}

void SnippetExpander::confirmSuggestion() {
    if (m_suggestions.isEmpty() || m_selected >= m_suggestions.size()) {
        hideSuggestions();
        return;
    }
    SnippetMatcher& matcher = m_c.store->matcher;
    const QString keyword = m_suggestions.at(m_selected).keyword;
    const auto found = matcher.cache.constFind(keyword);
    if (found == matcher.cache.cend()) {
        Log::warning(snippets, QStringLiteral("Selected suggestion keyword not in cache"),
                     {{QStringLiteral("keywordLength"), QString::number(characterCount(keyword))}});
        hideSuggestions();
        matcher.reset();
        syncTapState();
        return;
    }
    const SnippetMatcher::SnippetEntry entry = *found;
    const QString typedText = matcher.triggerPrefix + matcher.buffer;
    hideSuggestions();
    matcher.reset();
    syncTapState();
    Log::info(snippets, QStringLiteral("Suggestion confirmed — expanding"),
              {{QStringLiteral("keywordLength"), QString::number(characterCount(keyword))},
               {QStringLiteral("template"), snippetLogId(entry)},
               {QStringLiteral("deleteCount"), QString::number(characterCount(typedText))}});
    m_expandingFromPanel = true;
    expand(entry, typedText);
    m_expandingFromPanel = false;
}

void SnippetExpander::dismissSuggestions() {
    cancelIdleExpansion();
    hideSuggestions();
    m_c.store->matcher.reset();
    syncTapState();
    Log::debug(snippets, QStringLiteral("Suggestions dismissed via Escape"));
}

void SnippetExpander::syncTapState() {
    const SnippetMatcher& matcher = m_c.store->matcher;
    m_c.tapState->setCollecting(matcher.isCollecting || matcher.pendingKeyword.has_value());
    m_c.tapState->setPanelVisible(m_panel->isVisible());
}

void SnippetExpander::scheduleSmartTrigger() {
    cancelIdleExpansion();
    if (Preferences::snippetTriggerMode(*m_c.defaults) != SnippetTriggerMode::smart)
        return;
    const SnippetMatcher& matcher = m_c.store->matcher;
    if (!matcher.isCollecting || matcher.buffer.isEmpty() ||
        !matcher.cache.contains(matcher.buffer))
        return;
    const QString expected = matcher.buffer;
    if (!matcher.hasLongerKeyword()) {
        performSmartExpansion(expected);
        return;
    }
    m_idleTimer = m_c.scheduler->postAfter(SmartTriggerWait,
                                           [self = QPointer<SnippetExpander>(this), expected] {
                                               if (!self)
                                                   return;
                                               self->m_idleTimer.reset();
                                               self->performSmartExpansion(expected);
                                           });
    Log::debug(snippets,
               QStringLiteral("Smart trigger — idle timer scheduled (overlapping snippets)"),
               {{QStringLiteral("keywordLength"), QString::number(characterCount(expected))}});
}

void SnippetExpander::performSmartExpansion(const QString& expected) {
    SnippetMatcher& matcher = m_c.store->matcher;
    const auto found = matcher.cache.constFind(expected);
    if (Preferences::snippetTriggerMode(*m_c.defaults) != SnippetTriggerMode::smart ||
        !matcher.isCollecting || matcher.buffer != expected || found == matcher.cache.cend()) {
        // The buffer is typed text, not a keyword: only its length goes to the log.
        Log::debug(snippets, QStringLiteral("Smart expansion skipped — state changed"),
                   {{QStringLiteral("expected"), expected},
                    {QStringLiteral("actualLength"), QString::number(matcher.buffer.size())}});
        return;
    }
    const SnippetMatcher::SnippetEntry entry = *found;
    const QString typedText = matcher.triggerPrefix + expected;
    hideSuggestions();
    matcher.reset();
    syncTapState();
    Log::info(snippets, QStringLiteral("Smart trigger expansion"),
              {{QStringLiteral("keywordLength"), QString::number(characterCount(expected))},
               {QStringLiteral("template"), snippetLogId(entry)},
               {QStringLiteral("deleteCount"), QString::number(characterCount(typedText))}});
    expand(entry, typedText);
}

} // namespace penwick
