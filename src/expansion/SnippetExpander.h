#pragma once

#include "expansion/PasteService.h"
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

class ActivationTracker;
class AnalyticsService;
class KeyGrabber;
struct KeyChord;
class KeyInjector;
class PasteService;
class Pasteboard;
class SnippetStore;
class SnippetTapState;
class UserDefaults;
struct TemplateContent;

// Turns a matched keyword into the template's text in the application being typed in, keeps
// the suggestion panel in step with the keyword, lets the keyboard pick a suggestion, and in
// smart trigger mode expands a complete keyword without a terminator. Main thread only.
//
// An auto-expansion saves every flavour of the clipboard, puts the template on it, deletes
// what was typed with backspaces, pastes, and puts the saved clipboard back once the target
// itself has fetched the template. Keys the user types meanwhile reach the target as usual; the
// expander follows them in the order the target receives them and repairs the result: it
// deletes whatever is left of the keyword and types again, after the template, what its
// backspaces took of the user's keys. A target that does not fetch within PasteLandingWait (or
// a paste that fails) gets the deleted text typed again, the template stays on the clipboard and
// the user is told; only a landed paste counts as expanded. In copy-only mode (or where keys
// cannot be sent) the template is only copied and what was typed stays.
class SnippetExpander final : public QObject {
    Q_OBJECT
public:
    static constexpr int SuggestionLimit = 3;
    // Longest wait for the key observation to report our own backspaces back.
    static constexpr Duration BackspaceEchoWait = std::chrono::milliseconds(50);
    // Longest wait for the target to fetch the pasted template; one that does not has the
    // typed keyword back and the template left on the clipboard.
    static constexpr Duration PasteLandingWait = PasteService::DefaultPasteLandingWait;
    static constexpr Duration SmartTriggerWait = std::chrono::seconds(1);

    struct Collaborators {
        SnippetStore* store = nullptr;
        SnippetTapState* tapState = nullptr;
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        Pasteboard* pasteboard = nullptr;
        KeyInjector* injector = nullptr;
        // Takes the keys that drive the panel from every application while it shows.
        KeyGrabber* panelKeys = nullptr;
        SnippetSuggestionPanel::Environment panel;
    };

    explicit SnippetExpander(Collaborators collaborators, QObject* parent = nullptr);
    ~SnippetExpander() override;

    // Set by the application shell.
    PasteService* pasteService = nullptr;
    QPointer<ActivationTracker> activationTracker;
    QPointer<AnalyticsService> analyticsService;
    // Shows the "Copied" toast after a copy-only expansion.
    std::function<void()> showCopiedToast;
    // Whether the key observation reports the expander's own keys back (it does on X11); without
    // it the expander does not wait for them.
    bool observesOwnKeys = false;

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

    // A key that reached the target while an expansion runs: `text` is what it typed (empty
    // for keys that type nothing), `isBackspace` marks the Delete key.
    void noteKeyDuringExpansion(const QString& text, bool isBackspace);

    static TemplateContent contentOf(const SnippetMatcher::SnippetEntry& entry);
    static int characterCount(const QString& text);

private:
    struct Intrusion {
        QString text;
        bool isBackspace = false;
    };

    Task<void> autoExpand(SnippetMatcher::SnippetEntry entry, QString typedText);
    Task<void> waitForEcho(std::function<bool()> echoed);
    Task<void> waitForBackspaceEcho(int expected);
    // Types `keys` again (each one the key table can type); returns how many it typed.
    int typeAgain(const QStringList& keys);
    // After a paste that did not land: takes back the user's keys typed after it and types
    // what the expansion deleted, then those keys.
    Task<void> restoreTypedText(QStringList deleted, int retypedUserKeys);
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
    // What reached the target during the running expansion, in order; at most a keyword's worth
    // of typed characters and dropped when the expansion ends.
    QList<Intrusion> m_intrusions;
    int m_observedBackspaces = 0;
    int m_observedTyped = 0;
    bool m_intrusionOverflow = false;
    bool m_expandingFromPanel = false;
    // Panel keys the grab was refused in this run, each logged once.
    QSet<int> m_refusedPanelKeys;
    bool m_confirmKeyPending = false;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace penwick
