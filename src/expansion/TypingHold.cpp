#include "expansion/TypingHold.h"

#include "foundation/Graphemes.h"
#include "foundation/WithTimeout.h"
#include "logging/Log.h"
#include "platform/accessibility/AccessibilityReader.h"
#include "platform/windows/FrontmostApplicationSource.h"

#include <algorithm>
#include <utility>

namespace penwick {

namespace {

using Destination = KeyInjector::KeyDestination;

bool isLineOrTab(const InputEvent& key) {
    return key.virtualKey == VirtualKey::Return || key.virtualKey == VirtualKey::KeypadEnter ||
           key.virtualKey == VirtualKey::Tab;
}

constexpr InputModifiers kCommandLike =
    InputModifier::Command | InputModifier::Option | InputModifier::Control;

// Line ends as the application may hold them, as "\n".
QString withPlainLineEnds(QString text) {
    return text.replace(QChar(u'\r'), QChar(u'\n'))
        .replace(QChar(0x2029), QChar(u'\n'))
        .replace(QChar(0x2028), QChar(u'\n'));
}

bool containsLineOrTab(const QString& text) {
    return withPlainLineEnds(text).contains(u'\n') || text.contains(u'\t');
}

// The keysym that types `character`.
quint32 keysymOf(char32_t character) {
    if (character == U'\r' || character == U'\n')
        return 0xff0d; // Return
    if (character == U'\t')
        return 0xff09; // Tab
    // Latin-1 keysyms are the characters themselves; the rest of Unicode sits above 0x1000000.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return quint32(character);
    return 0x1000000 | quint32(character);
}

} // namespace

TypingHold::TypingHold(KeyInjector* injector, Scheduler& scheduler, AccessibilityReader* reader,
                       FrontmostApplicationSource* frontmost)
    : m_injector(injector), m_scheduler(scheduler), m_reader(reader), m_frontmost(frontmost) {}

TypingHold::~TypingHold() {
    // The keyboard is never left taken.
    if (m_injector && m_injector->isHolding()) {
        const QList<InputEvent> user = retypedKeys();
        m_injector->releaseKeyboard(typedKeys(user.mid(0, user.size() - m_held.size())),
                                    typedKeys(m_held));
    }
}

void TypingHold::arm(const QString& typedText, bool confirmKeyTaken) {
    const bool goesOn = m_holdGoesOn && m_injector && m_injector->isHolding();
    m_armed = true;
    m_typedText = typedText;
    m_keywordCharacters = int(graphemeCount(typedText));
    // Only a key typed through a keycode mapped for a moment may have missed the application,
    // and only a character it composes itself may have come out otherwise there: then its own
    // description of its text is worth waiting for. A keyword typed again by the injector is
    // neither.
    const qsizetype keys = typedText.toUcs4().size();
    m_keywordUnsure = !goesOn && m_carried.isEmpty() &&
                      std::any_of(m_recentUnsure.cend() - std::min(keys, m_recentUnsure.size()),
                                  m_recentUnsure.cend(), [](bool unsure) { return unsure; });
    m_recentUnsure.clear();
    m_confirmKeyTaken = confirmKeyTaken;
    if (!goesOn) {
        m_markersSeen = 0;
        m_destination = Destination::target;
        m_held.clear();
        m_heldSkip = 0;
        m_pendingErased.clear();
    }
    m_holdGoesOn = false;
    // What reached the application after the keyword before this hold: typed after it.
    m_before = std::exchange(m_carried, {}) + std::exchange(m_afterEnd, {});
    m_keeping = false;
    m_erasedBefore = false;
    m_erasesWithinLine = false;
    m_clicked = false;
    m_triggerMissing = false;
    m_elementKept = false;
}

std::optional<qint64> TypingHold::frontProcess() const {
    if (m_frontmost) {
        if (const auto front = m_frontmost->frontmost(); front && front->processId > 0)
            return front->processId;
    }
    return std::nullopt;
}

Task<void> TypingHold::findFocusedElement() {
    std::weak_ptr<int> life = m_life;
    if (!m_armed || !m_keywordUnsure || !m_reader || !m_reader->isAvailable())
        co_return;
    auto keep = [reader = m_reader, process = frontProcess()]() {
        return reader->keepFocusedElement(process);
    };
    bool kept = false;
    try {
        // Named: g++ 12 destroys a temporary in a co_await expression twice.
        auto keeping =
            withTimeout(m_scheduler, std::chrono::duration<double>(TextReadLimit).count(), keep);
        kept = co_await keeping;
    } catch (const TimeoutError&) {
    }
    if (life.lock())
        m_elementKept = kept;
}

bool TypingHold::hold() {
    return m_armed && m_injector && m_injector->holdKeyboard();
}

bool TypingHold::isOwnMarker(const InputEvent& event) {
    if (!m_injector)
        return false;
    // The hold's first marker is a grab for the injector's own window; it names the client
    // whose requests the later markers are.
    if (event.kind == InputEvent::Kind::KeyboardGrabRequest && event.window != 0 &&
        event.window == m_injector->holdWindow()) {
        m_client = event.client;
        return true;
    }
    return m_client && event.client == *m_client && m_markersSeen > 0;
}

void TypingHold::applyMarker() {
    const QList<Destination> markers = m_injector->holdMarkers();
    if (m_markersSeen < markers.size())
        m_destination = markers.at(m_markersSeen);
    ++m_markersSeen;
    if (m_destination == Destination::ended) {
        m_armed = false;
        // What comes from now on reached the application: it waits for the matcher.
        m_keeping = true;
        m_before.clear();
        m_held.clear();
        m_heldSkip = 0;
        m_pendingErased.clear();
    }
}

void TypingHold::noteTyped(const InputEvent& event) {
    if (event.kind != InputEvent::Kind::KeyDown || event.text.isEmpty())
        return;
    m_recentUnsure.append(event.remappedKeycode || event.composed);
    if (m_recentUnsure.size() > RecentKeys)
        m_recentUnsure.removeFirst();
}

bool TypingHold::observe(const InputEvent& event) {
    if (!m_armed) {
        if (!m_keeping) {
            noteTyped(event);
            return false;
        }
        const bool typing =
            event.kind == InputEvent::Kind::ButtonDown ||
            (event.kind == InputEvent::Kind::KeyDown && !KeyTable::isModifierKeysym(event.keysym));
        if (typing)
            m_afterEnd.append(event);
        return true;
    }
    switch (event.kind) {
    case InputEvent::Kind::KeyboardGrabRequest:
    case InputEvent::Kind::KeyboardUngrabRequest:
        if (isOwnMarker(event))
            applyMarker();
        return true;
    case InputEvent::Kind::KeyUp:
        return true;
    case InputEvent::Kind::ButtonDown:
        // The pointer is not held: a click before the erasing may have moved the caret.
        if (!m_erasedBefore)
            m_clicked = true;
        return false;
    case InputEvent::Kind::KeyDown:
        break;
    }
    if (KeyTable::isModifierKeysym(event.keysym))
        return true;
    // The key that picked a suggestion went to the panel, before the hold began.
    if (m_confirmKeyTaken && m_markersSeen == 0 && isLineOrTab(event)) {
        m_confirmKeyTaken = false;
        return true;
    }
    switch (m_destination) {
    case Destination::target:
        // After the first marker a key that reached the application stays where it landed.
        if (m_markersSeen == 0)
            m_before.append(event);
        break;
    case Destination::held:
        // A key a release typed before the observation showed it is no longer waiting.
        if (m_heldSkip > 0)
            --m_heldSkip;
        else
            m_held.append(event);
        break;
    case Destination::ownKeys:
    case Destination::ended:
        break;
    }
    return true;
}

Task<bool> TypingHold::waitUntil(std::function<bool()> reached) {
    std::weak_ptr<int> life = m_life;
    const MonoTime deadline = deadlineAfter(m_scheduler.now(), MarkerWait);
    // The observation has mostly handed the marker over already, queued behind the caller: a
    // turn of the loop lets it in; only then is it polled for.
    Duration pauseFor = Duration::zero();
    while (!reached()) {
        if (m_scheduler.now() >= deadline)
            co_return false;
        auto pause = m_scheduler.sleep(std::exchange(pauseFor, std::chrono::milliseconds(1)));
        co_await pause;
        if (!life.lock())
            co_return false;
    }
    co_return true;
}

Task<std::optional<QString>> TypingHold::textBeforeCaret(Duration limit) {
    if (!m_reader || !m_reader->isAvailable())
        co_return std::nullopt;
    const std::optional<qint64> process = frontProcess();
    // The element found before the hold, where there is one: the hold took its focus.
    auto read = [reader = m_reader, process, kept = m_elementKept]() {
        return kept ? reader->describeKeptElement() : reader->focusedElement(process);
    };
    try {
        // Named: g++ 12 destroys a temporary in a co_await expression twice.
        auto reading = withTimeout(
            m_scheduler, std::max(0.001, std::chrono::duration<double>(limit).count()), read);
        const std::optional<FocusedElement> element = co_await reading;
        if (element && (!process || element->processId == *process))
            co_return element->textBeforeCaret;
    } catch (const TimeoutError&) {
    }
    co_return std::nullopt;
}

Task<std::optional<int>> TypingHold::charactersToErase() {
    std::weak_ptr<int> life = m_life;
    const bool marks = m_injector && m_injector->isHolding() && m_injector->holdWindow() != 0;
    if (marks) {
        auto begun = waitUntil([this] { return m_markersSeen > 0; });
        co_await begun;
    }
    if (!life.lock())
        co_return std::nullopt;
    // The application's text since the keyword began: the keyword, then what the user's keys
    // did to it before the hold.
    if (m_clicked)
        co_return std::nullopt;
    // Asked of the server only where a Return or Tab came before the hold.
    const auto inTerminal = [this] {
        const std::optional<ApplicationIdentity> front =
            m_frontmost ? m_frontmost->frontmost() : std::nullopt;
        return front && KnownApplications::isTerminal(*front);
    };
    QStringList userCharacters;
    for (const InputEvent& key : std::as_const(m_before)) {
        if (key.virtualKey == VirtualKey::Delete) {
            // Erased into the keyword: there is no keyword left to replace.
            if (userCharacters.isEmpty())
                co_return std::nullopt;
            userCharacters.removeLast();
        } else if (key.composing) {
            continue;
        } else if (!key.text.isEmpty() && !(key.modifiers & kCommandLike)) {
            userCharacters.append(key.text);
        } else if (isLineOrTab(key) && !(key.modifiers & kCommandLike)) {
            // A terminal sent the line on with its Return (a shell completed at the Tab): no
            // key erases back over it.
            if (inTerminal())
                co_return std::nullopt;
            userCharacters.append(key.virtualKey == VirtualKey::Tab ? QStringLiteral("\t")
                                                                    : QStringLiteral("\n"));
        } else {
            // A key that moves the caret or runs a command: the keyword is no longer before it.
            co_return std::nullopt;
        }
    }
    // What was erased of the user's keys must be typed again, which only a hold can do.
    if (!userCharacters.isEmpty() && !(m_injector && m_injector->isHolding()))
        co_return std::nullopt;
    m_erasedBefore = true;
    const QString userText = userCharacters.join(QString());
    m_erasesWithinLine = !containsLineOrTab(m_typedText + userText);
    int count = m_keywordCharacters + int(graphemeCount(userText));
    // The application's own word, where it gives one: the keyword without its trigger just
    // before the caret means the trigger never reached it, or came out there as other characters,
    // which are the user's (the rest of what was typed being there, the application has taken
    // every key so far).
    if (!m_keywordUnsure || m_typedText.isEmpty())
        co_return count;
    const QString typed = withPlainLineEnds(m_typedText) + userCharacters.join(QString());
    const QString rest = typed.mid(m_typedText.at(0).isHighSurrogate() ? 2 : 1);
    const MonoTime deadline = deadlineAfter(m_scheduler.now(), TextReadLimit);
    for (;;) {
        const Duration left = std::chrono::duration_cast<Duration>(deadline - m_scheduler.now());
        auto reading = textBeforeCaret(left);
        const std::optional<QString> before = co_await reading;
        if (!life.lock())
            co_return std::nullopt;
        if (!before) {
            Log::info(Log::Category::snippets,
                      QStringLiteral("The application did not describe its text — the keys "
                                     "alone tell what to erase"),
                      {{QStringLiteral("elementKept"),
                        m_elementKept ? QStringLiteral("true") : QStringLiteral("false")}});
            break;
        }
        const QString text = withPlainLineEnds(*before);
        if (text.endsWith(typed, Qt::CaseInsensitive))
            break;
        if (!rest.isEmpty() && text.endsWith(rest, Qt::CaseInsensitive)) {
            --count;
            m_triggerMissing = true;
            Log::info(Log::Category::snippets,
                      QStringLiteral("The application's text does not show the trigger — erasing "
                                     "the keyword without it"));
            break;
        }
        // It answered before it handled every key typed so far (a program reads its display
        // and its accessibility bus apart): asked again until it shows them.
        if (m_scheduler.now() >= deadline) {
            Log::info(Log::Category::snippets,
                      QStringLiteral("The application's text did not show the keyword in time — "
                                     "the keys alone tell what to erase"));
            break;
        }
        auto pause = m_scheduler.sleep(TextReadPause);
        co_await pause;
        if (!life.lock())
            co_return std::nullopt;
    }
    co_return count;
}

QList<TypedKey> TypingHold::typedKeys(const QList<InputEvent>& events) {
    QList<TypedKey> keys;
    for (const InputEvent& key : events) {
        keys.append({key.keysym, key.modifiers & ~InputModifiers(InputModifier::Shift),
                     bool(key.modifiers & InputModifier::Shift)});
    }
    return keys;
}

QString TypingHold::erasedKeyword() const {
    if (!m_triggerMissing || m_typedText.isEmpty())
        return m_typedText;
    return m_typedText.mid(m_typedText.at(0).isHighSurrogate() ? 2 : 1);
}

QList<InputEvent> TypingHold::retypedKeys() const {
    QList<InputEvent> keys = m_pendingErased;
    if (m_erasedBefore)
        keys += m_before;
    return keys + m_held;
}

void TypingHold::keepUntyped(qsizetype typed, qsizetype erasedCount) {
    if (typed <= erasedCount) {
        QList<InputEvent> erased = m_pendingErased;
        if (m_erasedBefore)
            erased += m_before;
        m_pendingErased = erased.mid(typed);
    } else {
        m_pendingErased.clear();
        const qsizetype held = typed - erasedCount;
        if (held <= m_held.size()) {
            m_held.remove(0, held);
        } else {
            m_heldSkip += held - m_held.size();
            m_held.clear();
        }
    }
    m_before.clear();
    m_erasedBefore = false;
}

InputEvent TypingHold::eventFor(const TypedKey& key) {
    InputEvent event;
    event.keysym = key.keysym;
    event.virtualKey = KeyTable::virtualKeyForKeysym(key.keysym).value_or(-1);
    event.modifiers = key.modifiers;
    if (key.shifted)
        event.modifiers |= InputModifier::Shift;
    char32_t character = 0;
    if ((key.keysym >= 0x20 && key.keysym <= 0x7e) || (key.keysym >= 0xa0 && key.keysym <= 0xff))
        character = char32_t(key.keysym);
    else if ((key.keysym & 0xff000000) == 0x01000000)
        character = char32_t(key.keysym & 0xffffff);
    if (character)
        event.text = QString::fromUcs4(&character, 1);
    return event;
}

Task<void> TypingHold::release(QString typeFirst, KeywordEnd keywordEnd) {
    std::weak_ptr<int> life = m_life;
    if (!m_armed)
        co_return;
    m_holdGoesOn = false;
    m_carried.clear();
    // Keys that reached the application before the hold and stayed there (nothing was erased)
    // come first in it: a keyword they end expands next, and the keys after it, typed as they
    // are, count for that expansion.
    if (!m_erasedBefore && keywordEnd) {
        for (qsizetype i = 0; i < m_before.size(); ++i) {
            if (keywordEnd(m_before.at(i))) {
                m_carried = m_before.mid(i + 1) + retypedKeys();
                keywordEnd = {};
                break;
            }
        }
    }
    if (!m_injector || !m_injector->isHolding()) {
        m_armed = false;
        m_keeping = true;
        m_before.clear();
        m_held.clear();
        co_return;
    }
    QList<TypedKey> erased;
    for (const char32_t c : typeFirst.toStdU32String())
        erased.append({keysymOf(c), {}, false});
    const qsizetype firstUser = erased.size();
    const QList<InputEvent> user = retypedKeys();
    const qsizetype erasedUser = user.size() - m_held.size();
    erased += typedKeys(user.mid(0, erasedUser));
    std::optional<qsizetype> stoppedAt;
    const auto stop = [&](qsizetype index, const TypedKey& key) {
        if (!keywordEnd || index < firstUser)
            return false;
        const qsizetype at = index - firstUser;
        if (!keywordEnd(at < user.size() ? user.at(at) : eventFor(key)))
            return false;
        stoppedAt = at;
        return true;
    };
    const std::optional<qsizetype> typed =
        m_injector->releaseKeyboardUntil(erased, typedKeys(m_held), stop);
    if (typed) {
        // The keyboard is still ours: the keys after the keyword wait for its expansion.
        keepUntyped(*typed - firstUser, erasedUser);
        m_holdGoesOn = true;
        co_return;
    }
    // The keyboard went back with every key typed: those after the keyword are in the
    // application, after it.
    if (stoppedAt)
        m_carried = user.mid(*stoppedAt + 1);
    if (m_injector->holdWindow() != 0) {
        auto ended = waitUntil([this] { return !m_armed; });
        co_await ended;
    }
    if (!life.lock())
        co_return;
    m_armed = false;
    m_keeping = true;
    m_before.clear();
    m_held.clear();
}

QList<InputEvent> TypingHold::finish() {
    m_keeping = false;
    return std::exchange(m_carried, {}) + std::exchange(m_afterEnd, {});
}

} // namespace penwick
