#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "model/TemplateContent.h"
#include "platform/text/AttributedText.h"

#include "platform/windows/ApplicationIdentity.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class FrontmostApplicationSource;
class KeyInjector;
struct KeyChord;
class Pasteboard;
class PasteboardItem;
class Template;
class UserDefaults;
enum class SoundFeedbackTool;

// Which tool asks for the paste feedback sound; each has its own preference.
using SoundFeedbackKind = SoundFeedbackTool;

// The failures of the paste service, with the sentences the user reads.
class PasteError : public Error {
public:
    enum Code {
        emptyContent = 1,
        accessibilityDenied,
        eventSourceCreationFailed,
        eventCreationFailed,
    };
    explicit PasteError(Code code);
    Code pasteCode() const { return Code(code()); }
    static QString describe(Code code);
};

// The sound played after a paste; the sound service of the helper panel provides it.
class PasteFeedbackSound {
public:
    virtual ~PasteFeedbackSound() = default;
    // Loaded and warmed up: only then is anything played.
    virtual bool isReady() const = 0;
    // Stops the sound if it plays and plays it from the start.
    virtual void playFromStart() = 0;
};

// The conversions the service writes and reads through, handed in by the assembly: the
// program's HTML serializer and tree converter, the template store's plain form of a template,
// and the rich-text codec's RTF and image-carrying package. A conversion left unset is skipped:
// its flavour is not written.
struct PasteConverters {
    // Attributed text and its annotations to HTML.
    std::function<QString(const AttributedText&, const DocumentAnnotations&)> write;
    // HTML to attributed text; nothing (or an empty text) when it holds no text.
    std::function<std::optional<AttributedText>(const QString&)> read;
    // The plain form of a template's rich body; the stored body when unset.
    std::function<QString(const TemplateContent&)> plainBody;
    std::function<std::optional<AttributedText>(const QByteArray&)> readRtf;
    std::function<std::optional<AttributedText>(const QByteArray&)> readRtfd;
    std::function<std::optional<QByteArray>(const AttributedText&)> writeRtfd;
    // RTF for another program: text in the system's font names no font.
    std::function<std::optional<QByteArray>(const AttributedText&)> writeRtfForPaste;

    // The RTF flavours are written only with the whole codec.
    bool hasRtf() const { return readRtf && readRtfd && writeRtfd && writeRtfForPaste; }
};

// What becomes of the pasted content once the target has fetched it.
enum class AfterPaste {
    // The user's clipboard (every flavour) and PRIMARY come back: a snippet, a tool's result.
    restoreClipboard,
    // The pasted content stays on the clipboard: the helper panel's template.
    keepOnClipboard,
};

// What a paste replaces of the text just before the caret (a keyword).
struct PasteErasing {
    // Grapheme clusters, in the target's own terms.
    int characters = 0;
    // No line end or tab among them: a selection of as many characters is theirs.
    bool withinLine = false;
};

// The one writer of the general pasteboard for text that leaves the program, and the one place
// that presses paste in another application.
//
// Each copy builds one set of flavours (plain text, the rich-text package, RTF, HTML, PNG and
// the program's own annotations type), so whichever program receives the paste finds the
// richest form it understands, and replaces the pasteboard in one write: a failure while
// building leaves the previous content in place. simulatePaste() posts the paste keystroke to
// the frontmost application, the one its application's table names: Ctrl+V, Ctrl+Shift+V in
// most terminals, where Ctrl+V means something else, Shift+Insert in the xterm family.
//
// A paste into another program runs from beginPaste() to finishPaste(): in between, the copy
// writes what is pasted (to PRIMARY too where the target pastes from there), and the paste counts
// as landed only once the target itself fetched it, never because a clipboard manager did. One
// that never lands is never reported as a success: it is logged with the target's identity, the
// user is told once per target, and the content stays on the clipboard to paste by hand.
//
// A terminal may ask before it takes text of several lines (xfce4-terminal's and Tilix's dialogs
// read the text once to show it): while such a window of the terminal is in front, the text stays
// on offer, and the paste lands only once the terminal takes it after the user agreed (it fetches
// it again, or puts the text it shows on the clipboard itself and pastes that). A question
// answered No, or closed, is a paste refused: told and logged as such, the text left on the
// clipboard. Main thread only.
class PasteService : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        Pasteboard* pasteboard = nullptr;
        KeyInjector* injector = nullptr;
        // Decides between Ctrl+V and Ctrl+Shift+V; without it Ctrl+V is posted.
        FrontmostApplicationSource* frontmost = nullptr;
        PasteConverters converters;
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        // Absent until the sound service exists: no sound is played.
        PasteFeedbackSound* sound = nullptr;
        // Whether the session lets the program type into other applications (X11 does, pure
        // Wayland does not).
        bool crossApplicationInput = false;
    };

    // How long a paste waits at most for the target to fetch it. A busy program takes a second
    // or more for its first paste; waiting longer only delays telling the user of a failure.
    static constexpr Duration DefaultPasteLandingWait = std::chrono::milliseconds(2000);
    // Once the target fetched a flavour, further fetches of its within this time belong to the
    // same paste (rich targets ask for several): the clipboard goes back after a quiet spell.
    static constexpr Duration PasteSettleWait = std::chrono::milliseconds(150);
    static constexpr Duration MaxPasteSettle = std::chrono::milliseconds(1500);
    // How long after a terminal fetched text of several lines its question may take to show,
    // how long the user may take to answer it, and how long after it closed the terminal may
    // take to fetch what the user agreed to.
    static constexpr Duration ConfirmationShowWait = std::chrono::milliseconds(1000);
    static constexpr Duration ConfirmationAnswerWait = std::chrono::minutes(10);
    static constexpr Duration ConfirmationTakeWait = std::chrono::milliseconds(700);
    static constexpr Duration ConfirmationPoll = std::chrono::milliseconds(25);

    explicit PasteService(Collaborators collaborators, QObject* parent = nullptr);

    // Throws PasteError::emptyContent when both the body and the fallback text are empty.
    void copyTemplateContentToClipboard(const TemplateContent& content,
                                        const QString& fallbackText);
    void copyTemplateToClipboard(const Template& templateRecord);
    // Throws emptyContent for an empty text.
    void copyRichText(const AttributedText& text);
    // Throws emptyContent for an empty string.
    void copyPlainText(const QString& text);
    // The web editor's copy; does nothing when both strings are empty.
    void writeEditorCopy(const QString& html, const QString& plainText);

    // The pasteboard it writes; none when it has none.
    Pasteboard* pasteboard() const { return m_c.pasteboard; }
    // Whether simulatePaste() can reach other applications at all.
    bool canPasteIntoOtherApplications() const;
    // Whether a template carries formatting a plain-text copy would lose, its rich form read
    // through the service's converters: only one that carries none is typed by the input method.
    bool carriesFormatting(const TemplateContent& content) const;
    // Whether text can be typed into the field in front through the input method, with no
    // clipboard and no paste key (the engine serves that field).
    bool canCommitText() const;
    // Whether a paste key reaches the field in front (false where the input method serves a
    // field the compositor relays, which would take it as a plain key).
    bool pastesByKey() const;
    // Types `text` into the field in front through the input method, replacing its selection as
    // typing does, then plays the feedback sound of `feedback`; true once the field took it.
    Task<bool> commitText(QString text, std::optional<SoundFeedbackKind> feedback = std::nullopt);
    // Posts the paste keystroke to the frontmost application, then (after this returns) plays
    // the feedback sound of `feedback` when its preference is on. Throws accessibilityDenied
    // (the session allows no input into other applications), eventSourceCreationFailed (no
    // display to post to) or eventCreationFailed (the keys could not be posted).
    // With `erasing`, the characters before the caret it names go first, in the same posting: a
    // hold of the keyboard lets it go once around those keys and the paste key, which the
    // focused program notices. They go by Backspaces, or where the program is better served so
    // (KnownApplications::erasesBySelecting) and they lie on the caret's line, by as many
    // Shift+Left for the paste to replace.
    void simulatePaste(std::optional<SoundFeedbackKind> feedback = std::nullopt,
                       PasteErasing erasing = {});
    // Before simulatePaste() into an X11 program: resumes once X11's selection it pastes from
    // (PRIMARY for Shift+Insert, else CLIPBOARD) has taken what was copied, at most
    // X11SelectionWait. A Wayland clipboard reaches XWayland's programs through the compositor's
    // bridge a moment after the write; a paste key before that pastes what was there before.
    // A Wayland program's paste waits only for the compositor to take the write (at most
    // WaylandWriteWait); X11's own clipboard needs no wait. For Shift+Insert the copied
    // content goes on PRIMARY first, as simulatePaste() would put it there.
    // The wait ends as the bridge takes the selection, so its bound only matters where it is
    // late: a compositor under load has taken more than half a second.
    Task<void> waitForPasteSelection();
    static constexpr Duration X11SelectionWait = std::chrono::seconds(2);
    static constexpr Duration WaylandWriteWait = std::chrono::milliseconds(500);

    // Deliveries of the program's content to other programs so far; with waitUntilFetched()
    // a caller learns when its paste has landed.
    qint64 deliveryCount() const;
    // True when another program fetched the content after `sinceDeliveries`, false after
    // `maxWait` without a fetch.
    Task<bool> waitUntilFetched(qint64 sinceDeliveries, Duration maxWait = DefaultPasteLandingWait);

    // Starts a paste into `target`, the frontmost application when none is given: only its
    // fetches count, and the user's clipboard (and PRIMARY, where the target pastes from it) is
    // saved to come back afterwards. A paste begun while another runs takes over its saved
    // content, which is the user's. Returns the ticket finishPaste() takes.
    quint64 beginPaste(std::optional<ApplicationIdentity> target = std::nullopt);
    // The target of the paste that runs, if it is known.
    std::optional<ApplicationIdentity> pasteTarget() const;
    // Waits until the target fetched the content and then stopped fetching (at most `maxWait`
    // for the first fetch). Landed: `after` decides what stays on the clipboard. Not landed:
    // the content stays, a warning names the target and the user is told (once per target).
    // True when it landed. A paste another one took over only reports.
    Task<bool> finishPaste(quint64 ticket, AfterPaste after,
                           Duration maxWait = DefaultPasteLandingWait);
    // Ends a paste whose keystroke was never posted: the user's clipboard comes back, or with
    // keepOnClipboard what was copied stays for the user to paste.
    void abandonPaste(quint64 ticket, AfterPaste after = AfterPaste::restoreClipboard);
    // What was copied waits for the user to paste it by hand into `app`, the program in front
    // (none: unknown): where that program pastes PRIMARY (the xterm family's Shift+Insert) the
    // program's own content goes there too. Returns the key that pastes it there.
    QString offerForPasteByHand(const std::optional<ApplicationIdentity>& app);
    // Where the target keeps its selection on paste (Tk pastes beside it), deletes it first
    // when the target still has `selectedText` selected (it holds PRIMARY with that text), so
    // the paste replaces it. Throws as simulatePaste() does; true when it deleted.
    bool deleteSelectionBeforePaste(const QString& selectedText);

    // Shows the user a short notice; set by the application shell.
    std::function<void(const QString&)> tellUser;

signals:
    // The target of paste `ticket` asks the user to confirm it: whoever holds the keyboard for
    // the paste gives it back, so the question can be answered.
    void confirmationShown(quint64 ticket);

private:
    struct PasteInFlight;

    void writeItem(const PasteboardItem& item);
    // Puts the program's clipboard content on PRIMARY too where `key` pastes from there and no
    // paste in flight has it there already.
    void offerOnPrimary(PasteKey key);
    void postKeys(const QList<std::pair<KeyChord, int>>& chords, const QString& what);
    Task<bool> waitForLanding(qint64 since, Duration maxWait);
    std::optional<ApplicationIdentity> keyTarget() const;
    void restoreSaved(const PasteInFlight& paste);
    void reportNotLanded(const PasteInFlight& paste);
    enum class Confirmation { none, agreed, refused };
    // Whether the target, a terminal, asks before it takes the text, and how the user answered.
    Task<Confirmation> awaitConfirmation(std::shared_ptr<PasteInFlight> paste);
    bool confirmationInFront(const PasteInFlight& paste) const;
    bool targetHoldsClipboard(const PasteInFlight& paste) const;
    void endPaste();
    void addFirstImage(PasteboardItem& item, const AttributedText& text) const;
    bool hasAttachment(const AttributedText& text) const;
    void playFeedback(SoundFeedbackKind kind);

    Collaborators m_c;
    std::shared_ptr<PasteInFlight> m_paste;
    quint64 m_lastTicket = 0;
    // The clipboard's change count when offerOnPrimary() last copied it to PRIMARY.
    qint64 m_primaryOffered = -1;
    // The targets the user was told about, by application id.
    QSet<QString> m_toldAbout;
};

} // namespace penwick
