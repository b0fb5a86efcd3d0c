#pragma once

#include "crossapp/PasteService.h"
#include "expansion/SnippetMatcher.h"
#include "expansion/SnippetSuggestionPanel.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

// How the snippet lines name a template: its digest, never its title (log lines leave the
// machine in exports and crash reports). Keywords are logged by their length only.
QString snippetLogId(const SnippetMatcher::SnippetEntry& entry);

class ActivationTracker;
class AnalyticsService;
class KeyGrabber;
struct KeyChord;
class KeyInjector;
class PasteService;
class Pasteboard;
class SnippetStore;
class SnippetTapState;
class TypingHold;
class UserDefaults;
struct InputEvent;
struct TemplateContent;

// Turns a matched keyword into the template's text in the application being typed in, keeps
// the suggestion panel in step with the keyword, lets the keyboard pick a suggestion, and in
// smart trigger mode expands a complete keyword without a terminator. Main thread only.
//
// An auto-expansion saves every flavour of the clipboard, puts the template on it, deletes
// what was typed with backspaces, pastes, and puts the saved clipboard back once the target
// itself has fetched the template. Keys the user types meanwhile are held (TypingHold) and
// typed after the template, in the order typed; the backspaces erase the keyword and what of
// the user's keys reached the target before the hold, never more. A target that does not fetch
// within PasteLandingWait (or a paste that fails) gets the deleted keyword typed again before
// the held keys, the template stays on the clipboard and the user is told; only a landed paste
// counts as expanded. The held keys go through the matcher as they are typed again: a keyword
// among them expands right after, however fast the user types. In copy-only mode (or where keys
// cannot be sent) the template is only copied and what was typed stays.
class SnippetExpander final : public QObject {
    Q_OBJECT
public:
    static constexpr int SuggestionLimit = 3;
    // Longest wait for the target to fetch the pasted template; one that does not has the
    // typed keyword back and the template left on the clipboard.
    static constexpr Duration PasteLandingWait = PasteService::DefaultPasteLandingWait;
    static constexpr Duration SmartTriggerWait = std::chrono::seconds(1);

    struct Collaborators {
        SnippetStore* store = nullptr;
        SnippetTapState* tapState = nullptr;
        // Holds what the user types during an expansion; none: keys reach the target as typed.
        TypingHold* typing = nullptr;
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        Pasteboard* pasteboard = nullptr;
        KeyInjector* injector = nullptr;
        // Takes the keys that drive the panel from every application while it shows.
        KeyGrabber* panelKeys = nullptr;
        SnippetSuggestionPanel::Environment panel;
        // What pastes the template into the target; none: nothing expands.
        PasteService* pasteService = nullptr;
        // Told of the first expansion and of each one; absent in tests that do not count them.
        QPointer<ActivationTracker> activationTracker;
        QPointer<AnalyticsService> analyticsService;
        // From the snippet service: one key the user typed, run through the keyword matcher as
        // the target receives it; the keyword it ends, if any (expanded next, after this one).
        std::function<std::optional<SnippetMatcher::Match>(const InputEvent&)> feedTypedKey;
        // From the snippet service: the expansion (and those chained to it) is over, with
        // isExpanding() false and the tap state not told yet; the keys that waited for the
        // matcher go to it now.
        std::function<void()> expansionEnded;
    };

    explicit SnippetExpander(Collaborators collaborators, QObject* parent = nullptr);
    ~SnippetExpander() override;

    // Shows the "Copied" toast after a copy-only expansion; set by the helper panel while it
    // exists.
    std::function<void()> showCopiedToast;
    bool hasPasteService() const { return m_c.pasteService != nullptr; }

    bool isExpanding() const { return m_isExpanding; }
    SnippetSuggestionPanel& suggestionPanel() { return *m_panel; }
    int selectedSuggestionIndex() const { return m_selected; }
    const QList<SnippetSuggestion>& currentSuggestions() const { return m_suggestions; }
    bool hasIdleExpansion() const { return m_idleTimer.has_value(); }
    void cancelIdleExpansion();

    void expand(const SnippetMatcher::SnippetEntry& entry, const QString& typedText);
    void copyOnly(const SnippetMatcher::SnippetEntry& entry);
    // Posts `count` backspaces; throws PasteError.
    void sendBackspaces(int count);

    void updateSuggestions();
    void hideSuggestions();
    void selectPreviousSuggestion();
    void selectNextSuggestion();
    void confirmSuggestion();
    void dismissSuggestions();
    void syncTapState();
    // A panel key taken by the grab while the panel shows (Return, Tab, Escape, Up, Down).
    void onPanelKey(int virtualKey);
    static bool isPanelKey(int virtualKey);
    // What the grab takes while the panel shows: each panel key with no modifier (the locks
    // aside), so a window manager's Alt+Tab or Ctrl+Alt+Down never stands in its way.
    static const QList<KeyChord>& panelChords();

    void scheduleSmartTrigger();
    void performSmartExpansion(const QString& expected);

    static TemplateContent contentOf(const SnippetMatcher::SnippetEntry& entry);
    static int characterCount(const QString& text);

private:
    // Expands `entry`, then each keyword the keys typed meanwhile end, one after the other.
    Task<void> autoExpand(SnippetMatcher::SnippetEntry entry, QString typedText);
    // One expansion; the keyword the keys typed during it end, if any.
    Task<std::optional<SnippetMatcher::Match>> expandOnce(SnippetMatcher::SnippetEntry entry,
                                                          QString typedText);
    // Copy-only mode, or no way to type into other applications.
    bool copiesOnly() const;
    // The keyword replaced by the template's text typed through the input method (no clipboard).
    // Returns the keyword the keys typed meanwhile end, if any, as expandOnce does.
    Task<std::optional<SnippetMatcher::Match>> commitExpansion(SnippetMatcher::SnippetEntry entry,
                                                               QString typedText);
    // Ends the expansion's hold: types `typeFirst` (the keyword, where the text did not land),
    // then the keys the user typed meanwhile, each through the keyword matcher. The first
    // keyword they end, if any, is the next to expand; the keys after it wait for that.
    Task<std::optional<SnippetMatcher::Match>> releaseTypedKeys(QString typeFirst);
    void finishUse(const SnippetMatcher::SnippetEntry& entry, const QString& mode,
                   qint64 keywordLength);
    void grabPanelKeys(bool grab);
    QString trigger() const;

    Collaborators m_c;
    std::unique_ptr<SnippetSuggestionPanel> m_panel;
    bool m_isExpanding = false;
    int m_selected = 0;
    QList<SnippetSuggestion> m_suggestions;
    std::optional<TimerId> m_idleTimer;
    bool m_expandingFromPanel = false;
    // Panel keys the grab was refused in this run, each logged once.
    QSet<int> m_refusedPanelKeys;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace penwick
