#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/input/InputObserver.h"
#include "platform/input/KeyInjector.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AccessibilityReader;
class FrontmostApplicationSource;

// Keeps what the user types while an expansion runs away from the application typed in, and
// types it there again after the expanded text, in the order it was typed; and tells how many
// characters the expansion must erase, in the application's own terms: the keyword's, plus
// what the user's keys added after it before the hold began (those are erased too and typed
// again after the text), never more.
//
// The observed keys tell what reached the application: the injector marks in the observed
// stream where its hold began and where its own keys are, so a key is known to have reached the
// application, waited, or been the injector's own. A trigger typed through a keycode that a
// typing tool mapped for a moment may never have reached the application, and one made with a
// dead key or Compose it composes for itself and may not have: only then is its own description
// of its text (AT-SPI) asked for, and has the last word; a trigger it does not show is then not
// erased. A program reads its display and its accessibility bus apart, so it may answer before
// it handled the last keys: it is asked again until its text shows them. Everywhere else the keys
// alone tell. Main thread only; the keys are kept only until the hold ends.
//
// Every key the user typed meanwhile is offered to the keyword matcher as it is typed again, in
// order: where one ends another keyword, the release stops after it and, where the injector can,
// the hold goes on for that keyword's expansion with the keys after it still waiting. Where it
// cannot, those keys reach the application too and count for the next expansion as typed before
// its hold. Keys that come once the hold has ended wait for finish(), so none is lost to the
// matcher while the expansion winds up.
class TypingHold {
public:
    // Asked of each key the user typed that a release types again, in order: true when it ends
    // a keyword, which is then the next to expand.
    using KeywordEnd = std::function<bool(const InputEvent& key)>;

    // Longest wait for the observed stream to reach a marker of the injector.
    static constexpr Duration MarkerWait = std::chrono::milliseconds(250);
    // Longest wait for the application to describe the text before its caret with every key
    // typed in it (and, before the hold, to name its focused element). Asked only after a
    // remapped or composed trigger; on a busy desktop the answer took over 150 ms, and without it
    // the lost trigger's place was erased from the user's own text.
    static constexpr Duration TextReadLimit = std::chrono::milliseconds(500);
    // Between readings while the application has not shown every key typed yet.
    static constexpr Duration TextReadPause = std::chrono::milliseconds(10);
    // How many of the last keys typed outside an expansion are remembered for the next keyword.
    static constexpr qsizetype RecentKeys = 64;

    // Without `reader` (or `frontmost`) the keys alone tell what the application holds.
    TypingHold(KeyInjector* injector, Scheduler& scheduler, AccessibilityReader* reader = nullptr,
               FrontmostApplicationSource* frontmost = nullptr);
    ~TypingHold();
    TypingHold(const TypingHold&) = delete;
    TypingHold& operator=(const TypingHold&) = delete;

    // The keyword `typedText` (trigger, keyword and terminator, as the application received
    // them) has just reached the application: every key observed from now on belongs to the
    // expansion. `confirmKeyTaken`: the Return or Tab that picked a suggestion went to the
    // panel's grab, not to the application. After a release that stopped at this keyword, the
    // hold it left going on (or the keys typed after the keyword) carry over.
    void arm(const QString& typedText, bool confirmKeyTaken);
    // Before hold(): where the application's own description will be asked for (a remapped or
    // composed trigger), finds its focused element while it still has the focus, as the hold's grab
    // takes the focus from it and a toolkit may then report none (Qt does 400 ms after). Bounded by
    // TextReadLimit.
    Task<void> findFocusedElement();
    // Takes the keyboard; false when it cannot (the keys then go on reaching the application).
    bool hold();
    bool isArmed() const { return m_armed; }

    // One observed event, in the order the display server handled it. True when the event
    // belonged to the expansion (and must not be typing for the keyword matcher).
    bool observe(const InputEvent& event);

    // The characters to erase before pasting, once the observed stream has reached the hold's
    // beginning (bounded by MarkerWait). None when the user changed the keyword itself (erased
    // into it, moved the caret with a key or a click): then there is nothing to replace.
    Task<std::optional<int>> charactersToErase();

    // Whether what charactersToErase() counted lies on the caret's line: no line end or tab
    // among the keyword and the user's characters after it.
    bool erasesWithinLine() const { return m_erasesWithinLine; }

    // What of the keyword the erasing took (the keyword, or it without a trigger that never
    // reached the application).
    QString erasedKeyword() const;

    // Types `typeFirst` (the erased keyword, where the paste did not land), then what the user
    // typed since the keyword (what was erased of it and what waited), each of the user's keys
    // offered to `keywordEnd`; ends the hold and gives the keyboard back, or after a keyword's end
    // keeps it for that keyword's expansion (the next arm()). Returns once the observed stream
    // shows the end (bounded by MarkerWait), at once when the hold goes on. Ends the arming.
    Task<void> release(QString typeFirst = {}, KeywordEnd keywordEnd = {});
    // Whether the last release stopped at a keyword and kept the keyboard for it.
    bool holdGoesOn() const { return m_holdGoesOn; }
    // Once the expansion is over: the keys that reached the application after the keyword the
    // last release stopped at (none when the hold went on) and those since the hold ended, in
    // order, for the matcher. Nothing is kept from then on.
    QList<InputEvent> finish();

private:
    bool isOwnMarker(const InputEvent& event);
    // Outside an expansion: remembers whether the application may have taken a typed key for
    // another character (or none).
    void noteTyped(const InputEvent& event);
    // The frontmost application's process, when known.
    std::optional<qint64> frontProcess() const;
    // The text the application holds before its caret, when it says.
    // Bounded by `limit`.
    Task<std::optional<QString>> textBeforeCaret(Duration limit);
    void applyMarker();
    Task<bool> waitUntil(std::function<bool()> reached);
    static QList<TypedKey> typedKeys(const QList<InputEvent>& events);

    // The user's keys among those a release types again, in order.
    QList<InputEvent> retypedKeys() const;
    // What the release typed of them; the rest wait for the next.
    void keepUntyped(qsizetype typed, qsizetype erasedCount);
    // A key only the injector knew of, as the observation would have shown it.
    static InputEvent eventFor(const TypedKey& key);

    KeyInjector* m_injector;
    Scheduler& m_scheduler;
    AccessibilityReader* m_reader;
    FrontmostApplicationSource* m_frontmost;
    bool m_armed = false;
    QString m_typedText;
    int m_keywordCharacters = 0;
    bool m_confirmKeyTaken = false;
    std::optional<quint32> m_client;
    int m_markersSeen = 0;
    KeyInjector::KeyDestination m_destination = KeyInjector::KeyDestination::target;
    // Key presses that reached the application before the hold's first marker, and those that
    // waited; only while armed.
    QList<InputEvent> m_before;
    QList<InputEvent> m_held;
    bool m_erasedBefore = false;
    bool m_erasesWithinLine = false;
    bool m_clicked = false;
    bool m_triggerMissing = false;
    // Whether each of the last keys typed outside an expansion came through a remapped keycode
    // or ended a dead key or Compose sequence, and whether one of the keyword's did.
    QList<bool> m_recentUnsure;
    bool m_keywordUnsure = false;
    // Whether findFocusedElement() kept the application's element for this expansion.
    bool m_elementKept = false;
    // Across the expansions of one hold: the last release stopped at a keyword and kept the
    // keyboard; erased keys it did not type yet (they come first next time); observed held keys
    // it typed already, from the injector's own count, still to come through the observation.
    bool m_holdGoesOn = false;
    QList<InputEvent> m_pendingErased;
    qsizetype m_heldSkip = 0;
    // Keys that reached the application after the keyword a release stopped at, while the
    // keyboard could not be kept; and keys observed after the hold ended (while `m_keeping`).
    QList<InputEvent> m_carried;
    QList<InputEvent> m_afterEnd;
    bool m_keeping = false;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace penwick
