#include "expansion/SnippetService.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/input/InputError.h"
#include "platform/input/InputObserver.h"
#include "platform/input/KeyInjector.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "settings/Preferences.h"

#include <QTextBoundaryFinder>

namespace penwick {

namespace {

constexpr auto snippets = Log::Category::snippets;

QString firstCharacter(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}

} // namespace

SnippetService::SnippetService(Collaborators collaborators, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)) {
    m_store = std::make_shared<SnippetStore>(*m_c.notifications, *m_c.scheduler);
    const QString prefix = triggerCharacter(Preferences::snippetTriggerPrefix(*m_c.defaults));
    m_store->matcher.triggerPrefix = prefix;
    m_tapState.setTriggerCharCode(codeFor(prefix));
    m_typing = std::make_unique<TypingHold>(m_c.expander.injector, *m_c.scheduler,
                                            m_c.expander.panel.accessibility,
                                            m_c.expander.panel.frontmost);
    SnippetExpander::Collaborators expander = m_c.expander;
    expander.store = m_store.get();
    expander.tapState = &m_tapState;
    expander.typing = m_typing.get();
    if (!expander.defaults)
        expander.defaults = m_c.defaults;
    if (!expander.scheduler)
        expander.scheduler = m_c.scheduler;
    m_expander = std::make_unique<SnippetExpander>(std::move(expander));
    m_expander->feedTypedKey = [this](const InputEvent& key) { return feedTypedKey(key); };
    m_expander->expansionEnded = [this] { takeKeysAfterExpansion(); };
}

SnippetService::~SnippetService() {
    stop();
}

quint16 SnippetService::codeFor(const QString& prefix) {
    // The settings offer only characters of the Basic Multilingual Plane; anything else falls
    // back to the semicolon's code.
    if (prefix.isEmpty() || prefix.at(0).isSurrogate())
        return 59;
    return prefix.at(0).unicode();
}

void SnippetService::setEventTapActive(bool active) {
    if (active == m_eventTapActive)
        return;
    m_eventTapActive = active;
    Log::info(Log::Category::settings, QStringLiteral("Key observer status changed"),
              {{QStringLiteral("active"), booleanText(active)}});
    emit eventTapActiveChanged(active);
}

void SnippetService::start() {
    const bool enabled = Preferences::snippetExpansionEnabled(*m_c.defaults);
    Log::info(
        snippets, QStringLiteral("SnippetService.start() called"),
        {{QStringLiteral("isRunning"), booleanText(m_isRunning)},
         {QStringLiteral("isEnabled"), booleanText(enabled)},
         {QStringLiteral("accessibility"), booleanText(m_c.crossApplicationInput)},
         {QStringLiteral("hasPasteService"), booleanText(m_expander->pasteService != nullptr)},
         {QStringLiteral("hasModelContext"), booleanText(m_store->modelContext() != nullptr)},
         {QStringLiteral("cacheSize"), QString::number(m_store->matcher.cache.size())}});
    if (m_isRunning) {
        if (m_isPaused) {
            m_isPaused = false;
            m_tapEnabled.store(true);
            Log::info(snippets, QStringLiteral("Snippet expansion resumed"));
        } else {
            Log::warning(snippets, QStringLiteral("SnippetService already running"));
        }
        return;
    }
    if (!enabled) {
        Log::info(snippets,
                  QStringLiteral("Snippet expansion disabled in settings — not starting"));
        return;
    }
    if (!m_c.crossApplicationInput || !m_c.makeObserver) {
        Log::warning(snippets, QStringLiteral("Keys of other applications cannot be observed in "
                                              "this session — snippet expansion stays off"));
        return;
    }
    const bool canPost = m_c.expander.injector && m_c.expander.injector->isAvailable();
    Log::info(snippets, QStringLiteral("Post-event access check"),
              {{QStringLiteral("canPost"), booleanText(canPost)},
               {QStringLiteral("axTrusted"), booleanText(m_c.crossApplicationInput)}});
    Log::info(
        snippets, QStringLiteral("Accessibility granted — starting snippet service"),
        {{QStringLiteral("mode"), rawValue(Preferences::snippetExpansionMode(*m_c.defaults))}});

    // A pause from before the start (the preference was off while stopped) must not leave the
    // started service ignoring every key.
    m_isPaused = false;
    m_isRunning = true;
    m_tapEnabled.store(true);
    m_observer = m_c.makeObserver(QString::fromLatin1(TapThreadName));
    try {
        m_observer->start([this](const InputEvent& event) { onObserved(event); },
                          [this](const QString& reason) {
                              post([reason](SnippetService& self) {
                                  Log::error(snippets, QStringLiteral("Key observation ended"),
                                             {{QStringLiteral("reason"), reason}});
                                  self.stop();
                              });
                          });
    } catch (const InputError& error) {
        Log::error(snippets, QStringLiteral("Failed to start key observation"), LogError(error),
                   {{QStringLiteral("error"), error.userMessage()}});
        m_observer.reset();
        m_isRunning = false;
        m_tapEnabled.store(false);
        setEventTapActive(false);
        return;
    }
    setEventTapActive(true);
    if (m_c.frontmost) {
        m_frontmostConnection =
            connect(m_c.frontmost, &FrontmostApplicationSource::frontmostChanged, this,
                    &SnippetService::resetCollectionForAppSwitch);
    }
    m_store->startObservingTemplateChanges();
    Log::info(snippets, QStringLiteral("SnippetService started"));
}

void SnippetService::stop() {
    if (!m_isRunning)
        return;
    m_isRunning = false;
    m_isPaused = false;
    m_tapEnabled.store(false);
    cancelIdle();
    if (m_frontmostConnection)
        disconnect(m_frontmostConnection);
    m_store->stopObservingTemplateChanges();
    if (m_observer) {
        m_observer->stop();
        m_observer.reset();
    }
    setEventTapActive(false);
    m_store->matcher.reset();
    m_expander->hideSuggestions();
    m_expander->syncTapState();
    Log::info(snippets, QStringLiteral("SnippetService stopped"));
}

void SnippetService::pause() {
    if (!m_isRunning) {
        // Nothing runs to pause; start() checks the preference itself.
        Log::info(snippets, QStringLiteral("Snippet expansion paused"));
        return;
    }
    m_isPaused = true;
    m_tapEnabled.store(false);
    cancelIdle();
    m_store->matcher.reset();
    m_expander->hideSuggestions();
    m_expander->syncTapState();
    Log::info(snippets, QStringLiteral("Snippet expansion paused"));
}

void SnippetService::hideSuggestions() {
    m_expander->hideSuggestions();
}

void SnippetService::updateTriggerPrefix(const QString& prefix) {
    const quint16 code = codeFor(prefix);
    m_tapState.setTriggerCharCode(code);
    m_store->matcher.reset();
    m_store->matcher.triggerPrefix = prefix;
    m_expander->hideSuggestions();
    m_expander->syncTapState();
    Log::debug(snippets, QStringLiteral("Snippet trigger prefix updated"),
               {{QStringLiteral("prefix"), prefix},
                {QStringLiteral("code"), QString::asprintf("0x%04X", unsigned(code))}});
}

void SnippetService::post(std::function<void(SnippetService&)> action) {
    const quint64 sequence = ++m_forwarded;
    m_c.scheduler->post([self = QPointer<SnippetService>(this), life = std::weak_ptr<int>(m_life),
                         action = std::move(action), sequence] {
        if (!life.lock() || !self)
            return;
        action(*self);
        self->m_tapState.setHandledSequence(sequence);
    });
}

void SnippetService::forward(const InputEvent& event) {
    post([event](SnippetService& self) {
        // After a keyword every key belongs to its expansion, which keeps it from the matcher
        // until it is typed again.
        if (!self.m_typing->observe(event))
            self.dispatch(event);
    });
}

namespace {

const InputModifiers kCommandLike =
    InputModifier::Command | InputModifier::Option | InputModifier::Control;

// What a key typed, as the matcher takes it: Return and Tab as their characters.
QString typedText(const InputEvent& event) {
    if (event.virtualKey == VirtualKey::Return || event.virtualKey == VirtualKey::KeypadEnter)
        return QStringLiteral("\r");
    if (event.virtualKey == VirtualKey::Tab)
        return QStringLiteral("\t");
    return event.text.left(4);
}

// Releases, modifiers and the keys of a Compose sequence type nothing: they matter only to an
// expansion, which accounts for every key the user types.
bool typesNothing(const InputEvent& event) {
    return event.kind != InputEvent::Kind::KeyDown || event.composing ||
           KeyTable::isModifierKeysym(event.keysym);
}

} // namespace

void SnippetService::dispatch(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::ButtonDown) {
        // A click moves the caret away from the keyword being typed.
        resetCollectionForAppSwitch();
        return;
    }
    if (typesNothing(event))
        return;
    if (event.modifiers & kCommandLike) {
        resetCollectionForModifier();
        return;
    }
    if (event.virtualKey == VirtualKey::Delete) {
        handleKey(VirtualKey::Delete, std::nullopt);
        return;
    }
    const QString text = typedText(event);
    handleKey(event.virtualKey, text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

std::optional<SnippetMatcher::Match> SnippetService::feedTypedKey(const InputEvent& event) {
    if (!m_isRunning || m_isPaused || !Preferences::snippetExpansionEnabled(*m_c.defaults))
        return std::nullopt;
    SnippetMatcher& matcher = m_store->matcher;
    if (event.kind == InputEvent::Kind::ButtonDown ||
        (!typesNothing(event) && (event.modifiers & kCommandLike))) {
        matcher.reset();
        return std::nullopt;
    }
    if (typesNothing(event))
        return std::nullopt;
    if (event.virtualKey == VirtualKey::Delete) {
        m_store->handleBackspace();
        return std::nullopt;
    }
    const QString text = typedText(event);
    if (text.isEmpty()) {
        matcher.reset();
        return std::nullopt;
    }
    std::optional<SnippetMatcher::Match> match = matcher.feed(firstCharacter(text));
    // The smart trigger expands a keyword no longer one extends the moment it is complete.
    if (!match && Preferences::snippetTriggerMode(*m_c.defaults) == SnippetTriggerMode::smart &&
        matcher.isCollecting && !matcher.hasLongerKeyword()) {
        if (const auto found = matcher.cache.constFind(matcher.buffer);
            found != matcher.cache.cend()) {
            match = SnippetMatcher::Match{*found, matcher.triggerPrefix + matcher.buffer};
            matcher.reset();
        }
    }
    if (match) {
        Log::info(snippets, QStringLiteral("Snippet match — expanding after the one before"),
                  {{QStringLiteral("keywordLength"),
                    QString::number(match->typedText.mid(1).trimmed().size())},
                   {QStringLiteral("template"), snippetLogId(match->entry)}});
    }
    return match;
}

void SnippetService::takeKeysAfterExpansion() {
    // In the order they reached the target; one of them may start the next expansion, which
    // then takes the rest as typed before its hold.
    const QList<InputEvent> keys = m_typing->finish();
    m_takingWaitingKeys = true;
    for (const InputEvent& key : keys) {
        if (!m_typing->observe(key))
            dispatch(key);
    }
    m_takingWaitingKeys = false;
    if (!m_expander->isExpanding()) {
        m_expander->syncTapState();
        m_expander->updateSuggestions();
    }
}

void SnippetService::onObserved(const InputEvent& event) {
    if (!m_tapEnabled.load())
        return;
    using Kind = InputEvent::Kind;
    // One reading of the flags: the main thread sets expanding before it clears collecting and
    // sets collecting before it clears expanding, so no key between the two is missed.
    // While the main thread has forwarded keys still to handle, this key may belong to a
    // keyword it has not started yet (fast typing): it goes along too.
    const SnippetTapState::Flags flags = m_tapState.flags();
    const bool collecting = flags.collecting || flags.handledSequence != m_forwarded;
    const bool expanding = flags.expanding;
    if (event.kind == Kind::ButtonDown || typesNothing(event)) {
        if (collecting || expanding)
            forward(event);
        return;
    }
    if (expanding) {
        forward(event);
        return;
    }
    // While the panel shows, its keys belong to the grab, which hands them to the panel; the
    // observation may still see them and must not take them for typing. The grab holds them
    // only without modifiers; otherwise they reach the application and count as typed there.
    if (m_tapState.isKeyGrabbed(event.virtualKey) && !(event.modifiers & InputModifierMask))
        return;
    const QString text = typedText(event);
    const bool trigger = !text.isEmpty() && text.at(0).unicode() == m_tapState.triggerCharCode();
    if (collecting || (trigger && !(event.modifiers & kCommandLike)))
        forward(event);
}

void SnippetService::handleKey(int virtualKey, const std::optional<QString>& characters) {
    // Keys typed while an expansion runs are no typing of a keyword.
    if (m_expander->isExpanding())
        return;
    if (!m_isRunning || m_isPaused || !Preferences::snippetExpansionEnabled(*m_c.defaults))
        return;
    SnippetMatcher& matcher = m_store->matcher;
    if (virtualKey == VirtualKey::Delete) {
        const bool hadPending = matcher.pendingKeyword.has_value();
        const bool wasCollecting = matcher.isCollecting;
        m_store->handleBackspace();
        m_expander->syncTapState();
        if (!m_takingWaitingKeys)
            m_expander->updateSuggestions();
        m_expander->scheduleSmartTrigger();
        if (hadPending && matcher.isCollecting) {
            Log::debug(snippets, QStringLiteral("Collection restored — backspaced after no-match"),
                       {{QStringLiteral("length"), QString::number(matcher.buffer.size())}});
        } else if ((hadPending || wasCollecting) && !matcher.isCollecting) {
            Log::debug(snippets, QStringLiteral("Collection abandoned — backspaced past trigger"));
        }
        return;
    }
    if (characters && !characters->isEmpty()) {
        const bool wasCollecting = matcher.isCollecting;
        const auto match = matcher.feed(firstCharacter(*characters));
        if (match) {
            cancelIdle();
            m_expander->hideSuggestions();
            // Everything typed from here on is followed by the expansion.
            m_tapState.setExpanding(true);
            m_expander->syncTapState();
            Log::info(snippets, QStringLiteral("Snippet match — expanding"),
                      {{QStringLiteral("keywordLength"),
                        QString::number(match->typedText.mid(1).trimmed().size())},
                       {QStringLiteral("template"), snippetLogId(match->entry)}});
            m_expander->expand(match->entry, match->typedText);
            if (!m_expander->isExpanding())
                m_tapState.setExpanding(false);
            return;
        }
        m_expander->syncTapState();
        if (!m_takingWaitingKeys)
            m_expander->updateSuggestions();
        m_expander->scheduleSmartTrigger();
        if (!wasCollecting && matcher.isCollecting)
            Log::debug(snippets, QStringLiteral("Collection started"));
        else if (wasCollecting && !matcher.isCollecting)
            Log::debug(snippets, QStringLiteral("Collection ended — no match"));
        return;
    }
    if (matcher.isCollecting) {
        cancelIdle();
        Log::debug(snippets, QStringLiteral("Collection abandoned — non-character key"),
                   {{QStringLiteral("keyCode"), QString::number(virtualKey)}});
    }
    matcher.reset();
    m_expander->hideSuggestions();
    m_expander->syncTapState();
}

void SnippetService::resetCollectionForModifier() {
    if (!m_store->matcher.isCollecting)
        return;
    cancelIdle();
    m_store->matcher.reset();
    m_expander->hideSuggestions();
    m_expander->syncTapState();
    Log::debug(snippets, QStringLiteral("Collection reset — modifier key"));
}

void SnippetService::resetCollectionForAppSwitch() {
    if (!m_store->matcher.isCollecting && !m_expander->suggestionPanel().isVisible())
        return;
    cancelIdle();
    m_store->matcher.reset();
    m_expander->hideSuggestions();
    m_expander->syncTapState();
    Log::debug(snippets, QStringLiteral("Collection reset — app or space switch"));
}

} // namespace penwick
